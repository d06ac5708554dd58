/*
 * The tests work the Connection Type dialog through its option buttons Option1(i), its command
 * buttons Command1(i), and the program-wide SelectedModel, DialogOK and CurrentKey. OK,
 * Command1(0), stores the checked option's model string and sets DialogOK. Cancel, Command1(1),
 * clears DialogOK and leaves SelectedModel as it was. Settings, Command1(2), or Esc calls the
 * installed settings handler with the dialog and CurrentKey and keeps the dialog open. Option
 * indices do not follow screen order, option 2 is hidden, and option 5 (5125) is pressed by
 * default.
 */
#include "app/modelchoicedialog.h"

#include "app/programstate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvex::app;

namespace {

// Every use starts from a fresh dialog, as the callers unload it after each use.
struct TypeDialog {
    // The dialog is shown and events are processed, so visibility and geometry are real before a
    // test reads them.
    ModelChoiceDialog dialog;
    TypeDialog() {
        dialog.show();
        QApplication::processEvents();
    }
};

// Installs a handler that records each owner and key it is called with, and removes it on
// destruction so later tests run without it.
struct SettingsSpy {
    QStringList keys;
    QList<QWidget*> owners;
    SettingsSpy() {
        ModelChoiceDialog::setSettingsHandler([this](QWidget* owner, const QString& key) {
            owners << owner;
            keys << key;
        });
    }
    ~SettingsSpy() { ModelChoiceDialog::setSettingsHandler({}); }
};

} // namespace

TEST(ConnectionTypeDialog, OkAtOnceHandsBack5125) {
    // SelectedModel starts on another model, which shows that OK writes 5125 rather than leaving
    // what was there.
    SelectedModel = "6630";
    TypeDialog t;
    EXPECT_EQ(t.dialog.windowTitle(), "Connection Type");
    EXPECT_TRUE(t.dialog.Option1(5)->isChecked());
    t.dialog.Command1(0)->click();
    EXPECT_TRUE(DialogOK);
    EXPECT_EQ(SelectedModel, "5125");
    EXPECT_FALSE(t.dialog.isVisible());
    EXPECT_EQ(t.dialog.result(), QDialog::Accepted);
}

TEST(ConnectionTypeDialog, EachButtonHandsBackItsModelString) {
    const struct {
        int index;
        const char* caption;
        const char* model;
    } cases[] = {{3, "3310", "3310"},     {12, "3315", "3315"},        {0, "5120 FRM", "5120FRM"},
                 {10, "5120-D", "5120D"}, {11, "5120 HUB", "5120HUB"}, {5, "5125", "5125"},
                 {1, "5110", "5110"},     {7, "5130", "5130"},         {9, "6610", "6610"},
                 {6, "6630", "6630"},     {8, "6650", "6650"},         {4, "3350", "3350"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        TypeDialog t;
        QPushButton* option = t.dialog.Option1(c.index);
        EXPECT_EQ(option->text(), c.caption);
        QTest::mouseClick(option, Qt::LeftButton);
        EXPECT_TRUE(option->isChecked());
        // Option 5 starts pressed, so clicking any other option must release it; for index 5
        // itself the check does not apply.
        EXPECT_FALSE(t.dialog.Option1(5)->isChecked() && c.index != 5); // one at a time
        QTest::keyClick(&t.dialog, Qt::Key_Return);                     // Enter presses OK
        EXPECT_TRUE(DialogOK);
        EXPECT_EQ(SelectedModel, c.model);
    }
}

TEST(ConnectionTypeDialog, OrderTopToBottomAndTheHidden3245) {
    TypeDialog t;
    // The indices are listed in the order the options stand from top to bottom, and each must sit
    // lower than the one before.
    const int order[] = {3, 12, 0, 10, 11, 5, 1, 7, 9, 6, 8, 4};
    int lastTop = -1;
    for (int index : order) {
        EXPECT_GT(t.dialog.Option1(index)->y(), lastTop) << index;
        lastTop = t.dialog.Option1(index)->y();
    }
    EXPECT_FALSE(t.dialog.Option1(2)->isVisible());
    EXPECT_EQ(t.dialog.Command1(2)->text(), "Settings >>");
}

TEST(ConnectionTypeDialog, CancelKeepsThePreviousModel) {
    {
        TypeDialog t;
        t.dialog.Option1(6)->click();
        t.dialog.Command1(0)->click();
        EXPECT_EQ(SelectedModel, "6630");
    }
    TypeDialog t;
    t.dialog.Option1(3)->click();
    t.dialog.Command1(1)->click();
    EXPECT_FALSE(DialogOK);
    EXPECT_EQ(SelectedModel, "6630");
    EXPECT_FALSE(t.dialog.isVisible());
}

TEST(ConnectionTypeDialog, EscOpensTheSettingsAndTheDialogStaysOpen) {
    SettingsSpy spy;
    // DialogOK is set beforehand to show that Esc leaves it untouched.
    CurrentKey = "12-09-2026 17:07:04";
    DialogOK = true;
    TypeDialog t;
    t.dialog.Option1(9)->click();
    QTest::keyClick(&t.dialog, Qt::Key_Escape);
    // Esc hands the current key to the handler, with the dialog as owner, instead of closing the
    // dialog.
    ASSERT_EQ(spy.keys, QStringList({"12-09-2026 17:07:04"}));
    EXPECT_EQ(spy.owners.value(0), &t.dialog);
    EXPECT_TRUE(t.dialog.isVisible());
    EXPECT_TRUE(t.dialog.Option1(9)->isChecked());
    EXPECT_TRUE(DialogOK); // untouched
    // And again, as often as the operator likes.
    t.dialog.Command1(2)->click();
    EXPECT_EQ(spy.keys.size(), 2);
    EXPECT_TRUE(t.dialog.isVisible());
}

// An edit presses the connection's own model; anything no visible option hands back (the
// hidden 3245, an unknown or empty model) leaves the dialog on "5125".
TEST(ConnectionTypeDialog, StartsOnTheChosenModel) {
    // Giving each option's own model checks that option alone. The exception is 3245, whose option
    // is hidden, so it falls back to option 5.
    for (int index = 0; index < ModelChoiceDialog::OptionCount; ++index) {
        const QString model = ModelChoiceDialog::modelOfOption(index);
        SCOPED_TRACE(model.toStdString());
        TypeDialog t;
        t.dialog.setChosenModel(model);
        const int pressed = model == "3245" ? 5 : index;
        for (int other = 0; other < ModelChoiceDialog::OptionCount; ++other)
            EXPECT_EQ(t.dialog.Option1(other)->isChecked(), other == pressed) << other;
        t.dialog.Command1(0)->click();
        EXPECT_EQ(SelectedModel, ModelChoiceDialog::modelOfOption(pressed));
    }
    // "5120 FRM" is a button caption, not the model string "5120FRM", so it is not recognized
    // either.
    for (const char* model : {"", "5120 FRM", "9999"}) {
        SCOPED_TRACE(model);
        TypeDialog t;
        t.dialog.setChosenModel(QString::fromLatin1(model));
        EXPECT_TRUE(t.dialog.Option1(5)->isChecked());
    }
}
