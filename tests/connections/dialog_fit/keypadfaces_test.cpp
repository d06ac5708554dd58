// Every model's keypad as the operator sees it on the Key Pad tab, at the default font and
// at a larger one: nothing on the tab is cut or reaches outside its parent, and each key's
// picture on screen shows the caption or picture of the model's key table. Setting
// TALVEX_KEYPAD_SHOTS to a folder also saves a picture of each pad and of its window.
#include "app/models/modelprofile.h"
#include "connections/dialog_fit/textfit.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadtable.h"
#include "windows/framework/windowfactory.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;

namespace {

constexpr int kKeyPadTab = 3;

// The pixels inside `area` that stand out from the colour at its top left corner, the key's
// own face: the strokes of a caption or a picture.
int markedPixels(const QImage& image, const QRect& area) {
    const QColor face = image.pixelColor(area.topLeft());
    int marked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int distance = std::abs(c.red() - face.red()) + std::abs(c.green() - face.green()) +
                                 std::abs(c.blue() - face.blue());
            marked += distance > 96 ? 1 : 0;
        }
    return marked;
}

class KeypadFaces : public ::testing::TestWithParam<double> {
protected:
    static QString shotName(const QString& model, const char* what) {
        const QString scale = GetParam() == 1.0 ? QString() : QStringLiteral("-x%1").arg(GetParam());
        return model + QLatin1Char('-') + QLatin1String(what) + scale + QStringLiteral(".png");
    }

private:
    talvex::testing::ScaledApplicationFont m_font{GetParam()};
};

TEST_P(KeypadFaces, EveryKeyShowsItsFaceInsideTheWindow) {
    int pads = 0;
    for (const app::ModelProfile& model : app::modelProfiles()) {
        const QString name = QString(model.model);
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        const QList<KeypadKey>& table = KeypadTable::forKind(window->profile()->layout.keyPad.keypad).keys();
        const WindowControls& c = window->controls();
        if (table.isEmpty()) {
            EXPECT_EQ(c.keyPad, nullptr);
            continue;
        }
        ++pads;
        ASSERT_NE(c.keyPad, nullptr);

        // The Key Pad page on show as the operator brings it up, but without the tab handler,
        // so no poll starts. A model whose Display hides the page has it shown here all the same.
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        {
            QSignalBlocker quiet(c.SSTab1);
            c.SSTab1->setTabVisible(kKeyPadTab, true);
            c.SSTab1->setCurrentIndex(kKeyPadTab);
        }
        QApplication::processEvents();
        ASSERT_TRUE(c.keyPad->isVisible());
        const QImage pad = c.keyPad->grab().toImage();
        if (const QString folder = qEnvironmentVariable("TALVEX_KEYPAD_SHOTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            pad.save(QDir(folder).filePath(shotName(name, "keypad")));
            window->grab().save(QDir(folder).filePath(shotName(name, "tab")));
        }

        // No caption or picture on the tab is cut, and nothing reaches outside its parent.
        const QStringList cut = talvex::testing::cutTexts(window.get());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n  ")).toStdString();
        for (const KeypadKey& key : table) {
            SCOPED_TRACE(key.index);
            QPushButton* button = c.Command7.value(key.index);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->parentWidget(), c.keyPad);
            EXPECT_EQ(button->text(), key.caption);
            EXPECT_EQ(button->icon().isNull(), key.picture == KeyPicture::None);
            // On screen, the middle of the key carries the strokes of its caption or picture
            // (the point "." has the fewest).
            const QRect inner = button->geometry().adjusted(5, 5, -5, -5);
            EXPECT_GE(markedPixels(pad, inner), 4) << key.caption.toStdString();
        }

        // The mode label stands right of the keypad's two bottom rows, and a mode in force
        // (the last key is SHIFT) is read there whole.
        if (QLabel* mode = c.keypadModeLabel) {
            EXPECT_EQ(mode->parentWidget(), c.keyPad);
            const QRect label = mode->geometry();
            QPushButton* shift = c.Command7.value(table.last().index);
            const QRect lastKey = shift->geometry();
            const QRect aboveLast = c.Command7.value(table.last().index - 5)->geometry();
            EXPECT_GT(label.left(), lastKey.right());
            EXPECT_LE(label.top(), aboveLast.top());
            EXPECT_GE(label.bottom(), lastKey.bottom());
            shift->click();
            EXPECT_EQ(mode->text(), QStringLiteral("Shift"));
            const QStringList cutInMode = talvex::testing::cutTexts(window.get());
            EXPECT_TRUE(cutInMode.isEmpty()) << cutInMode.join(QStringLiteral("\n  ")).toStdString();
            if (const QString folder = qEnvironmentVariable("TALVEX_KEYPAD_SHOTS"); !folder.isEmpty())
                c.keyPad->grab().save(QDir(folder).filePath(shotName(name, "keypad-shift")));
        }
    }
    EXPECT_EQ(pads, 11); // every model but the 5110
}

INSTANTIATE_TEST_SUITE_P(Fonts, KeypadFaces, ::testing::Values(1.0, 1.5), [](const auto& info) {
    return info.param == 1.0 ? std::string("DefaultFont") : std::string("LargerFont");
});

} // namespace
