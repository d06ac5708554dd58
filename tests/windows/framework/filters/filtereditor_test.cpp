// The filter grid of real windows built from their profiles: the editor a click lays over a
// cell, what typing writes into the grid, the hiding, and the filter tools around the
// family's filter-list action.
#include "windows/framework/filters/filtereditor.h"

#include "platform/grid/recordgrid.h"
#include "platform/toolbar/toolbarhost.h"
#include "support/taskrun.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/requests/requestqueue.h"
#include "windows/framework/tooldispatch.h"
#include "windows/framework/windowfactory.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace talvex;
using namespace talvex::windows;

namespace {

// The grid as the family's Display leaves it: positions 1 to 32 (17 to 32 hidden) with
// their starting codes, or one row per channel of the 5130.
void fillGrid(platform::RecordGrid& grid, bool channels) {
    grid.setCols(5);
    if (channels) {
        grid.setRows(5);
        grid.setFixedCols(2);
        for (int row = 1; row < 5; ++row)
            for (int col = 2; col < 5; ++col)
                grid.setTextMatrix(row, col, QStringLiteral("0"));
        return;
    }
    grid.setRows(33);
    grid.setFixedCols(1);
    for (int row = 1; row <= 32; ++row) {
        const QStringList codes = {"A", "0000000", "000000", "No"};
        for (int col = 1; col <= 4; ++col)
            grid.setTextMatrix(row, col, codes[col - 1]);
        if (row > 16)
            grid.setRowHeight(row, 0);
    }
}

struct FilterWindow {
    std::unique_ptr<InstrumentWindow> window;
    platform::RecordGrid* grid = nullptr;
    explicit FilterWindow(const QString& model) : window(createInstrumentWindow(model)) {
        grid = window->controls().gFilter;
        fillGrid(*grid, model == u"5130");
        window->resize(900, 700);
        window->show();
        window->SSTab1()->setCurrentIndex(4);
    }
    // The operator clicks cell (row, col).
    void click(int row, int col) {
        grid->setRow(row);
        grid->setCol(col);
        Q_EMIT grid->Click();
    }
    // The editors on show, by name.
    QStringList shown() const {
        QStringList names;
        const WindowControls& c = window->controls();
        for (QLineEdit* editor : c.MaskEdBox2)
            if (editor->isVisible())
                names << editor->objectName();
        if (c.Combo1->isVisible())
            names << c.Combo1->objectName();
        return names;
    }
};

} // namespace

// Which editor lies over a clicked cell, and what typing into it writes, per model.
TEST(FilterEditor, PlacementAndCommitPerModel) {
    const struct {
        const char* model;
        int row, col;
        const char* editor; // "" none
        const char* typed;
        const char* cell; // after typing
    } cases[] = {
        {"5125", 3, 1, "MaskEdBox2(0)", "B", "B"},
        {"5125", 3, 2, "MaskEdBox2(1)", "12", "0000012"},
        {"5125", 3, 3, "MaskEdBox2(2)", "12", "000012"},
        {"6630", 7, 2, "MaskEdBox2(1)", "1234567", "1234567"},
        {"6630", 32, 3, "MaskEdBox2(2)", "5", "000005"},
        {"5130", 2, 2, "MaskEdBox2(0)", "Q", "Q"},
        {"5130", 2, 3, "MaskEdBox2(1)", "7", "0000007"},
        {"5130", 4, 4, "MaskEdBox2(2)", "12", "12.0"},
        {"5130", 1, 4, "MaskEdBox2(2)", "n/a", "n/a"},
        {"5130", 1, 1, "", "", ""}, // "Group" is not edited
        {"5125", 3, 0, "", "", ""}, // the position number is not edited
        {"6610", 3, 2, "", "", ""}, // its grid places no editor
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " row " + std::to_string(c.row) + " col " +
                     std::to_string(c.col));
        FilterWindow w(c.model);
        const QString before = w.grid->TextMatrix(c.row, c.col);
        w.click(c.row, c.col);
        if (!*c.editor) {
            EXPECT_TRUE(w.shown().isEmpty());
            EXPECT_EQ(w.grid->TextMatrix(c.row, c.col), before);
            continue;
        }
        ASSERT_EQ(w.shown(), QStringList{c.editor});
        QLineEdit* editor = w.window->findChild<QLineEdit*>(c.editor);
        EXPECT_EQ(editor->pos(), QPoint(w.grid->ColPos(c.col), w.grid->RowPos(c.row)));
        EXPECT_EQ(editor->width(), w.grid->ColWidth(c.col));
        EXPECT_EQ(editor->text().remove(u'_'), before);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, c.typed);
        EXPECT_EQ(w.grid->TextMatrix(c.row, c.col), c.cell);
    }
}

// Placing an editor puts the cell's text into it, and that change commits like a typed one:
// the cell takes the editor's format at once, before anything is typed.
TEST(FilterEditor, PlacingAnEditorWritesTheCellInItsFormat) {
    const struct {
        const char* model;
        int row, col;
        const char* cell;
        const char* placed; // the cell once the editor lies over it
    } cases[] = {
        {"5125", 3, 2, "12", "0000012"},  {"5125", 3, 3, "12", "000012"},     {"5125", 3, 1, "b", "b"},
        {"6630", 5, 2, "123", "0000123"}, {"6630", 5, 3, "000123", "000123"}, {"5130", 2, 3, "7", "0000007"},
        {"5130", 2, 4, "12", "12.0"},     {"5130", 2, 4, "n/a", "n/a"},       {"5130", 3, 2, "Q", "Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " row " + std::to_string(c.row) + " col " +
                     std::to_string(c.col) + " " + c.cell);
        FilterWindow w(c.model);
        w.grid->setTextMatrix(c.row, c.col, c.cell);
        w.grid->setTextMatrix(c.row + 1, c.col, c.cell);
        w.click(c.row, c.col);
        ASSERT_EQ(w.shown().size(), 1);
        EXPECT_EQ(w.grid->TextMatrix(c.row, c.col), c.placed);
        EXPECT_EQ(w.grid->TextMatrix(c.row + 1, c.col), c.cell) << "only the cell under the editor";
    }
}

// The Yes/No combo: shown over positions 1 to 16 with the cell's flag selected, writing the
// choice into the position and the one 16 rows below; past position 16 it hides everything.
TEST(FilterEditor, YesNoWritesBothBanksAndStopsAtPositionSixteen) {
    FilterWindow w("5125");
    w.grid->setTextMatrix(2, 4, "maybe");
    w.click(2, 4);
    EXPECT_EQ(w.shown(), QStringList{"Combo1"});
    QComboBox* combo = w.window->controls().Combo1;
    EXPECT_EQ(combo->currentText(), "No");
    EXPECT_EQ(w.grid->TextMatrix(2, 4), "No");
    EXPECT_EQ(w.grid->TextMatrix(18, 4), "No");

    w.click(5, 4);
    combo->setCurrentIndex(0);
    Q_EMIT combo->activated(0);
    EXPECT_EQ(w.grid->TextMatrix(5, 4), "Yes");
    EXPECT_EQ(w.grid->TextMatrix(21, 4), "Yes");

    w.click(3, 2);
    EXPECT_EQ(w.shown(), QStringList{"MaskEdBox2(1)"});
    w.click(20, 4);
    EXPECT_TRUE(w.shown().isEmpty());
    EXPECT_EQ(w.grid->TextMatrix(20, 4), "No");
    EXPECT_EQ(w.grid->TextMatrix(4, 4), "No");
}

TEST(FilterEditor, AScrollOfTheGridHidesTheEditorAndKeepsWhatWasCommitted) {
    FilterWindow w("6630");
    w.click(4, 2);
    QLineEdit* editor = w.window->controls().MaskEdBox2[1];
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, "9");
    Q_EMIT w.grid->Scroll();
    EXPECT_TRUE(w.shown().isEmpty());
    EXPECT_EQ(w.grid->TextMatrix(4, 2), "0000009");
}

TEST(FilterEditor, SecondBankShowsOnlyRowsThatExist) {
    FilterWindow w("5125");
    platform::Tool* tool = w.window->ATB1()->tool("ID_16/32");
    ASSERT_NE(tool, nullptr);
    tool->setState(1);
    for (int row = 17; row <= 32; ++row)
        EXPECT_EQ(w.grid->RowHeight(row), w.grid->RowHeight(1)) << row;
    tool->setState(0); // the operator releases it: the click comes with the tool up
    w.window->filterEditor().runFilterTool(*tool);
    for (int row = 17; row <= 32; ++row)
        EXPECT_EQ(w.grid->RowHeight(row), 0) << row;

    FilterWindow channels("5130");
    const QStringList before = channels.window->messageList();
    channels.window->ATB1()->tool("ID_16/32")->setState(1);
    EXPECT_EQ(channels.window->messageList(), before); // nothing to show, nothing posted
    EXPECT_EQ(channels.grid->Rows(), 5);
}

namespace {

// A family's filter-list action that records what it finds and may fail.
struct FilterHooks : ModelHooks {
    QStringList seen;
    bool fail = false;
    std::function<void()> during;
    void filterListAction(WindowContext& w, int action) override {
        if (during)
            during();
        QStringList enabledTabs;
        for (int i = 0; i < w.SSTab1()->count(); ++i)
            if (w.SSTab1()->isTabEnabled(i))
                enabledTabs << QString::number(i);
        QStringList enabledTools;
        for (const char* id : {"ID_FilterRetrieve", "ID_FilterSend", "ID_FilterSave", "ID_FilterLoad"})
            if (w.ATB1()->tool(id)->enabled())
                enabledTools << id;
        seen << QString::number(action) + " tabs " + enabledTabs.join(',') + " tools " +
                    enabledTools.join(',');
        if (fail)
            throw ToolFailure(QStringLiteral("Grid failed"));
    }
};

} // namespace

// The wrapper leaves only the Filter List tab and the clicked tool enabled while the action
// runs, and leaves tabs and tools as it found them afterwards, even when the action fails.
TEST(FilterEditor, FilterToolsWrapTheActionAndRestoreTabsAndTools) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        FilterWindow w("5125");
        auto hooks = std::make_shared<FilterHooks>();
        hooks->fail = fail;
        w.window->setHooks(hooks);
        w.window->SSTab1()->setTabEnabled(2, false); // as found: tab 2 already off
        w.window->ATB1()->tool("ID_FilterSave")->setEnabled(false);
        w.window->ATB1()->tool("ID_FilterSend")->setState(1);
        w.window->ATB1()->tool("ID_FilterRetrieve")->setState(1);
        EXPECT_EQ(hooks->seen,
                  QStringList({"1 tabs 4 tools ID_FilterSend", "0 tabs 4 tools ID_FilterRetrieve"}));
        EXPECT_TRUE(w.window->SSTab1()->isTabEnabled(0));
        EXPECT_FALSE(w.window->SSTab1()->isTabEnabled(2));
        EXPECT_TRUE(w.window->SSTab1()->isTabEnabled(5));
        EXPECT_FALSE(w.window->ATB1()->tool("ID_FilterSave")->enabled());
        EXPECT_TRUE(w.window->ATB1()->tool("ID_FilterLoad")->enabled());
        EXPECT_EQ(w.window->messageList().size(), fail ? 2 : 0);
    }
}

// A second click on the tool whose action is running is ignored.
TEST(FilterEditor, ASecondClickOnTheRunningToolIsIgnored) {
    FilterWindow w("5125");
    auto hooks = std::make_shared<FilterHooks>();
    platform::Tool* retrieve = w.window->ATB1()->tool("ID_FilterRetrieve");
    hooks->during = [&] { retrieve->setState(1); };
    w.window->setHooks(hooks);
    retrieve->setState(1);
    EXPECT_EQ(hooks->seen.size(), 1);
    hooks->during = {};
    retrieve->setState(1);
    EXPECT_EQ(hooks->seen.size(), 2);
}

namespace {

// A family's action that awaits the window's queue: two pauses, noting the lock's state
// between them.
struct QueuedFilterHooks : ModelHooks {
    QStringList seen;
    static Task<void> run(WindowContext& w, QStringList& seen, int action) {
        co_await w.requests().pause(1);
        seen << QString::number(action) + (w.SSTab1()->isTabEnabled(0) ? " open" : " locked");
        co_await w.requests().pause(1);
    }
    void filterListAction(WindowContext& w, int action) override {
        w.requests().submit(QStringLiteral("filter"), RequestQueue::JobKind::Command,
                            [&w, this, action] { return run(w, seen, action); });
    }
};

} // namespace

// An action that runs as a job keeps the tabs and the other filter tools locked, and its tool
// deaf to a second click, until the window's queue has ended it.
TEST(FilterEditor, AQueuedActionKeepsTheLockUntilTheQueueHasEndedIt) {
    FilterWindow w("5125");
    auto hooks = std::make_shared<QueuedFilterHooks>();
    w.window->setHooks(hooks);
    platform::Tool* send = w.window->ATB1()->tool("ID_FilterSend");
    send->setState(1);
    EXPECT_FALSE(w.window->SSTab1()->isTabEnabled(0));
    EXPECT_FALSE(w.window->ATB1()->tool("ID_FilterLoad")->enabled());
    send->setState(1); // ignored: its action is still running
    ASSERT_TRUE(talvex::testing::waitForToolWork(*w.window));
    EXPECT_EQ(hooks->seen, QStringList{"1 locked"});
    EXPECT_TRUE(w.window->SSTab1()->isTabEnabled(0));
    EXPECT_TRUE(w.window->ATB1()->tool("ID_FilterLoad")->enabled());
    send->setState(1);
    ASSERT_TRUE(talvex::testing::waitForToolWork(*w.window));
    EXPECT_EQ(hooks->seen, QStringList({"1 locked", "1 locked"}));
}
