/*
 * Tests the register tab. ShowTickedRegisters shows a grid row only while its register is ticked
 * in the list, and ID_RSelectAll shows every row without touching the ticks. ID_UpdateRegisters
 * reads each shown row in turn through a request queue, writing the served value on OK and keeping
 * the old one otherwise. ID_RSave writes the shown rows in a model's report layout. A ScriptedLink
 * stands for the instrument, answering "AREG r" requests in the order scripted. Clock and dialog
 * seams are swapped in by scoped Override objects, so pauses are counted and save answers come
 * from a list.
 */
#include "windows/framework/registers/registerview.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/waiter.h"
#include "support/scriptedlink.h"
#include "support/taskrun.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using talvex::testing::ScriptedLink;

namespace {

// The value a row holds before any read, so tests can tell a row that was never written.
const QString kNeverRead(18, u' ');

// The register tab as Display leaves it: every register in the list, unticked, and its grid
// row hidden with 18 blanks as its value.
struct RegisterTab {
    platform::RecordGrid Grid1;
    platform::CheckList List1;

    // Row r holds register r (1-based), and list item r-1 holds its name. Every row starts hidden
    // with height 0 and unticked.
    explicit RegisterTab(const QStringList& names) {
        Grid1.setCols(3);
        Grid1.setRows(int(names.size()) + 1);
        Grid1.setFixedRows(1);
        Grid1.setFixedCols(1);
        Grid1.setTextMatrix(0, 0, QStringLiteral("PRC"));
        Grid1.setTextMatrix(0, 1, QStringLiteral("Name"));
        Grid1.setTextMatrix(0, 2, QStringLiteral("Value"));
        for (int r = 1; r <= names.size(); ++r) {
            Grid1.setTextMatrix(r, 0, QString::number(r));
            Grid1.setTextMatrix(r, 1, names[r - 1]);
            Grid1.setTextMatrix(r, 2, kNeverRead);
            Grid1.setRowHeight(r, 0);
            List1.AddItem(names[r - 1]);
        }
    }
    static QStringList numbered(int count) {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << QStringLiteral("Register %1").arg(i);
        return names;
    }

    // Register numbers map to list index r-1, then the ticks are reapplied as a click on the list
    // would.
    void tick(std::initializer_list<int> registers, bool ticked = true) {
        for (int r : registers)
            List1.setSelected(r - 1, ticked);
        ShowTickedRegisters(Grid1, List1);
    }
    // A row counts as shown when its height equals the header row's. Any height other than that or
    // 0 fails the test as half shown.
    QList<int> shown() const {
        QList<int> rows;
        for (int r = 1; r < Grid1.Rows(); ++r) {
            if (Grid1.RowHeight(r) == Grid1.RowHeight(0))
                rows << r;
            else
                EXPECT_EQ(Grid1.RowHeight(r), 0) << "row " << r << " half shown";
        }
        return rows;
    }
    QString value(int r) const { return Grid1.TextMatrix(r, 2); }
};

// Counts the turns the register update leaves the line alone between reads (the pause of
// each), and runs them at once.
struct CountingClock : platform::Clock {
    QList<int> pauses;
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    double seconds() const override { return production().seconds(); }
    // Records the requested pause, then schedules the call with no delay. The list proves the
    // timing, and the tests never wait.
    void callAfter(int ms, QObject* context, std::function<void()> call) override {
        pauses << ms;
        Clock::callAfter(0, context, std::move(call));
    }
};

// The update as the window runs it: a procedure of the request queue, run to its end.
void update(RegisterTab& tab, ScriptedLink& link, int pauseMs) {
    // The queue lives only for this update, and finishTask runs the returned task until it ends.
    RequestQueue requests(link);
    talvex::testing::finishTask(ID_UpdateRegisters(tab.Grid1, tab.List1, requests, pauseMs));
}

// The step expects the request "AREG r", answers with the reply and serves the value. An empty
// QVariant means nothing is served.
ScriptedLink::Step areg(int r, const QString& reply, const QVariant& value = QVariant()) {
    ScriptedLink::Step step;
    step.request = QStringLiteral("AREG %1").arg(r);
    step.reply = reply;
    step.prcValue = value;
    return step;
}

} // namespace

// Unticking keeps a row's value, so ticking it again shows "3.5" rather than a blank cell.
TEST(RegisterView, ShownRowsFollowTheTicksAndKeepTheirValues) {
    RegisterTab tab(RegisterTab::numbered(8));
    ASSERT_GT(tab.Grid1.RowHeight(0), 0);
    EXPECT_EQ(tab.shown(), QList<int>{});

    tab.tick({5, 2});
    EXPECT_EQ(tab.shown(), (QList<int>{2, 5}));

    tab.Grid1.setTextMatrix(5, 2, QStringLiteral("3.5"));
    tab.tick({5}, false);
    EXPECT_EQ(tab.shown(), QList<int>{2});
    EXPECT_EQ(tab.value(5), "3.5");
    tab.tick({5});
    EXPECT_EQ(tab.shown(), (QList<int>{2, 5}));
    EXPECT_EQ(tab.value(5), "3.5");
}

// After select all, the update reads all four rows even though only register 3 is ticked.
// Reapplying the ticks hides the rest again.
TEST(RegisterView, SelectAllShowsEveryRowUntilTheNextClickOnTheList) {
    RegisterTab tab(RegisterTab::numbered(4));
    tab.tick({3});
    ID_RSelectAll(tab.Grid1, tab.List1);
    EXPECT_EQ(tab.shown(), (QList<int>{1, 2, 3, 4}));
    EXPECT_FALSE(tab.List1.Selected(0)); // the ticks stay

    ScriptedLink link;
    for (int r = 1; r <= 4; ++r)
        link.then(areg(r, "OK", QString::number(r * 10)));
    update(tab, link, 0);
    EXPECT_EQ(link.requests, (QStringList{"AREG 1", "AREG 2", "AREG 3", "AREG 4"}));

    ShowTickedRegisters(tab.Grid1, tab.List1);
    EXPECT_EQ(tab.shown(), QList<int>{3});
}

// A failed reply keeps the 18 blanks in row 4, and the other rows are still read. The pause count
// is one pass for register 2, c.pumps for register 4 and one for register 6: 3 zeros on OK, 5 on a
// failure.
TEST(RegisterView, UpdateReadsShownRowsOnlyAndKeepsOldValuesOnFailure) {
    struct Case {
        const char* reply;
        QVariant served;
        QString expected; // the value of register 4 afterwards
        int pumps;        // event passes for register 4
    };
    const QList<Case> cases = {
        {"OK", QStringLiteral("16.67"), QStringLiteral("16.67"), 1},
        {"OK", QString(), QString(), 1}, // an empty value is written as it is
        {"Time Out", QStringLiteral("9"), kNeverRead, 3},
        {"SE", QVariant(), kNeverRead, 3},
        {"Error", QVariant(), kNeverRead, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        RegisterTab tab(RegisterTab::numbered(6));
        tab.tick({2, 4, 6});
        ScriptedLink link;
        link.then(areg(2, "OK", QStringLiteral("1.5")))
            .then(areg(4, c.reply, c.served))
            .then(areg(6, "OK", QStringLiteral(" 7 ")));
        CountingClock clock;
        platform::ClockSeam::Override useClock(clock);
        update(tab, link, 0);

        EXPECT_EQ(link.requests, (QStringList{"AREG 2", "AREG 4", "AREG 6"}));
        EXPECT_EQ(tab.value(2), "1.5");
        EXPECT_EQ(tab.value(4), c.expected);
        EXPECT_EQ(tab.value(6), " 7 "); // exactly as received
        EXPECT_EQ(tab.value(1), kNeverRead);
        EXPECT_EQ(clock.pauses, QList<int>(1 + c.pumps + 1, 0));
    }
}

// With a 10 ms pause, register 1's OK takes one pass and register 3's time-out takes three, so
// there are four pauses of 10.
TEST(RegisterView, TheModelsWithAPausePauseEveryTurn) {
    RegisterTab tab(RegisterTab::numbered(3));
    tab.tick({1, 3});
    ScriptedLink link;
    link.then(areg(1, "OK", QStringLiteral("1"))).then(areg(3, "Time Out"));
    CountingClock clock;
    platform::ClockSeam::Override useClock(clock);
    update(tab, link, 10);
    EXPECT_EQ(clock.pauses, (QList<int>{10, 10, 10, 10}));
}

// duringWait changes the ticks while register 1's read is pending. The update then checks row
// visibility as it reaches each later row, so register 5 is read and register 4 is not. An empty
// unexpected list shows no other request was sent.
TEST(RegisterView, TicksChangedDuringAReadApplyToTheRowsNotYetReached) {
    RegisterTab tab(RegisterTab::numbered(5));
    tab.tick({1, 4});
    ScriptedLink link;
    ScriptedLink::Step first = areg(1, "OK", QStringLiteral("1"));
    first.duringWait = [&] {
        tab.List1.setSelected(3, false); // untick register 4
        tab.List1.setSelected(4, true);  // tick register 5
        ShowTickedRegisters(tab.Grid1, tab.List1);
    };
    link.then(first).then(areg(5, "OK", QStringLiteral("5")));
    update(tab, link, 0);
    EXPECT_EQ(link.requests, (QStringList{"AREG 1", "AREG 5"}));
    EXPECT_TRUE(link.unexpected.isEmpty());
}

TEST(RegisterView, NothingShownSendsNothing) {
    RegisterTab tab(RegisterTab::numbered(3));
    ScriptedLink link;
    update(tab, link, 0);
    EXPECT_TRUE(link.requests.isEmpty());
}

// 60 rows in a 160-pixel-high grid put row 55 out of view. Twenty time-outs come first, then row
// 55 is served, and the update must bring it into view.
TEST(RegisterView, AServedRowOutOfViewIsScrolledTo) {
    RegisterTab tab(RegisterTab::numbered(60));
    tab.Grid1.resize(320, 160);
    tab.Grid1.show();
    tab.tick({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 55});
    QCoreApplication::processEvents();
    ASSERT_FALSE(tab.Grid1.RowIsVisible(55));
    ScriptedLink link;
    for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20})
        link.then(areg(r, "Time Out"));
    link.then(areg(55, "OK", QStringLiteral("2")));
    update(tab, link, 0);
    // The view scrolls as far as it can towards it: the row is in view afterwards.
    EXPECT_TRUE(tab.Grid1.RowIsVisible(55));
    EXPECT_GT(tab.Grid1.TopRow(), 1);
}

// One tab with registers 3 and 7 shown is saved in both layouts. Register 3 was never read, so its
// 18 blanks are written: 20 blanks in the fixed layout, 18 between tabs in the tab layout.
TEST(RegisterView, SaveWritesTheShownRowsInTheModelsLayout) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RegisterTab tab({"Mass", "Flow", "Temp", "Pressure", "Span", "Zero", "Flow Rate"});
    tab.tick({7, 3});
    tab.Grid1.setTextMatrix(7, 2, QStringLiteral("16.67"));
    const QString blanks20(20, u' ');

    struct Case {
        const char* model;
        QByteArray bytes;
    };
    const QList<Case> cases = {
        {"3310", "PRC" + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') + "Value" + QByteArray(15, ' ') +
                     "\r\n" + "3" + QByteArray(19, ' ') + "Temp" + QByteArray(16, ' ') + QByteArray(20, ' ') +
                     "\r\n" + "7" + QByteArray(19, ' ') + "Flow Rate" + QByteArray(11, ' ') + "16.67" +
                     QByteArray(15, ' ') + "\r\n"},
        {"3315", "PRC\tName\tValue\t\r\n3\tTemp\t" + QByteArray(18, ' ') + "\t\r\n7\tFlow Rate\t16.67\t\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        // Removed before each case, so the second layout cannot pass on the first case's file.
        const QString path = dir.filePath(QStringLiteral("report"));
        QFile::remove(path);
        platform::ScriptedDialogs dialogs;
        dialogs.saveAnswers << path;
        platform::DialogSeam::Override useDialogs(dialogs);
        const RegisterSaveResult result =
            ID_RSave(nullptr, tab.Grid1, RegisterReport::forModel(QString::fromLatin1(c.model)),
                     QStringLiteral("last"));
        EXPECT_EQ(result.outcome, RegisterSaveResult::Written) << result.error.toStdString();
        // The save dialog must start in the folder passed as the last one used.
        EXPECT_EQ(dialogs.startedIn, QStringList{"last"});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
    }
}

// The old file is longer than the header, so matching the bytes exactly shows it was replaced, not
// written over in place.
TEST(RegisterView, SaveOfNoShownRowWritesTheHeaderAndReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("regs.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
    }
    RegisterTab tab(RegisterTab::numbered(3));
    platform::ScriptedDialogs dialogs;
    dialogs.saveAnswers << path;
    platform::DialogSeam::Override useDialogs(dialogs);
    ASSERT_EQ(ID_RSave(nullptr, tab.Grid1, RegisterReport::forModel("5125"), {}).outcome,
              RegisterSaveResult::Written);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "PRC" + QByteArray(17, ' ') + "Name" + QByteArray(16, ' ') + "Value" +
                                  QByteArray(15, ' ') + "\r\n");
}

// With no scripted answer the dialog counts as cancelled and no file appears. A path in a folder
// that does not exist gives Failed with a non-empty error.
TEST(RegisterView, CancelledSaveTouchesNothingAndAFailedWriteSaysWhy) {
    QTemporaryDir dir;
    RegisterTab tab(RegisterTab::numbered(2));
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs(dialogs);
    const RegisterSaveResult cancelled = ID_RSave(nullptr, tab.Grid1, RegisterReport::forModel("3310"), {});
    EXPECT_EQ(cancelled.outcome, RegisterSaveResult::Cancelled);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});

    dialogs.saveAnswers << dir.filePath(QStringLiteral("no/such/folder/report"));
    const RegisterSaveResult failed = ID_RSave(nullptr, tab.Grid1, RegisterReport::forModel("3310"), {});
    EXPECT_EQ(failed.outcome, RegisterSaveResult::Failed);
    EXPECT_FALSE(failed.error.isEmpty());
}
