/*
 * Exercises the PRC file chooser dialog and the reading of a PRC file into a window's check list
 * and record grid. Each test first calls freshProgramFolder to reset the state the tests share:
 * the program folder's files, a chooser still loaded from an earlier showing, and ChosenPrcFile.
 * showAndOperate queues a zero-delay timer before calling ShowPrcFileChooser, so the timer runs
 * while that call waits on the shown chooser and drives it with the operator's clicks. The chooser
 * tests follow its life: the names it lists and selects first, a list and name kept across
 * showings until the close box unloads it, and failure when no file qualifies.
 */
#include "prcfixture.h"

#include "app/models/modelprofile.h"
#include "app/prcfilechooser.h"
#include "app/prcreader.h"
#include "app/programstate.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace talvex::app;
using namespace talvex::testing;
using talvex::platform::CheckList;
using talvex::platform::RecordGrid;

namespace {

// Empties the program folder and unloads a chooser left loaded by an earlier test.
void freshProgramFolder() {
    emptyProgramFolder();
    // Deleting the chooser matters because a loaded chooser keeps its list across showings;
    // without this a later test would see the files of an earlier one.
    delete loadedPrcFileChooser();
    ChosenPrcFile.clear();
}

// Shows the chooser and, once it is up, lets `operate` act on it as the operator would.
PrcChooserResult showAndOperate(const std::function<void(PrcFileChooser&)>& operate) {
    bool operated = false;
    // The lambda is what closes the chooser, so it has to be queued before the call below rather
    // than after it.
    QTimer::singleShot(0, [&] {
        PrcFileChooser* chooser = loadedPrcFileChooser();
        // When the call fails before showing anything, the timer finds no visible chooser and
        // leaves operated false.
        if (!chooser || !chooser->isVisible())
            return;
        operated = true;
        operate(*chooser);
    });
    const PrcChooserResult result = ShowPrcFileChooser();
    // Only an ok result must have been operated; a failing call may return without ever showing
    // the chooser.
    if (result.ok) {
        EXPECT_TRUE(operated) << "the chooser was not shown";
    }
    return result;
}

QStringList comboItems(const PrcFileChooser& chooser) {
    QStringList items;
    for (int i = 0; i < chooser.PRCCombo->count(); ++i)
        items << chooser.PRCCombo->itemText(i);
    return items;
}

// The index is set before the click so the button's handler sees the new selection.
void pick(PrcFileChooser& chooser, int index, QPushButton* button) {
    chooser.PRCCombo->setCurrentIndex(index);
    button->click();
}

} // namespace

TEST(PrcFileChooser, ListsThe6650FilesOfBothConfigurationsAndSelectsTheFirst) {
    freshProgramFolder();
    // Only three of these are expected in the list: names of either case with N or S after 6650
    // and a three-character extension. A missing letter, a four- or two-character extension,
    // another model number or a leading character keeps a file out.
    for (const char* name : {"VQ6650S1.000", "VQ6650N1.000", "vq6650n2.000", "VQ66501.000", "VQ6650N1.0000",
                             "VQ6610N1.000", "VQ6650N1.00", "XVQ6650N1.000"})
        writeProgramFile(name, {});
    // A directory with a file-like name; it does not appear in the list.
    QDir(talvex::platform::programFolder()).mkpath("VQ6650X9.999");

    QStringList listed;
    QString selected;
    // The combo is read before OK is clicked, while the chooser still shows its starting state.
    ASSERT_TRUE(showAndOperate([&](PrcFileChooser& chooser) {
                    listed = comboItems(chooser);
                    selected = chooser.PRCCombo->currentText();
                    EXPECT_EQ(chooser.windowTitle(), "Choose PRC file");
                    EXPECT_EQ(chooser.Label1->text(), "PRC Filename");
                    EXPECT_EQ(chooser.OKButton->text(), "OK");
                    EXPECT_EQ(chooser.Cancel->text(), "Cancel");
                    EXPECT_FALSE(chooser.PRCCombo->isEditable());
                    EXPECT_TRUE(chooser.isModal());
                    EXPECT_EQ(chooser.minimumSize(), chooser.maximumSize()); // a fixed border
                    chooser.OKButton->click();
                }).ok);
    // The order N1, n2, S1 ignores case: compared case-sensitively, "vq6650n2.000" would sort
    // after both upper-case names.
    EXPECT_EQ(listed, (QStringList{"VQ6650N1.000", "vq6650n2.000", "VQ6650S1.000"}));
    EXPECT_EQ(selected, "VQ6650N1.000");
    EXPECT_EQ(ChosenPrcFile, "VQ6650N1.000");
    // The path is the chosen name inside the program folder.
    EXPECT_EQ(ChosenPrcPath(), talvex::platform::programFile("VQ6650N1.000"));
    ASSERT_NE(loadedPrcFileChooser(), nullptr);
    // OK only hides the chooser, so it stays loaded for the next showing.
    EXPECT_FALSE(loadedPrcFileChooser()->isVisible()) << "OK hides the chooser";
}

TEST(PrcFileChooser, KeepsItsListAndNameAcrossShowingsUntilItsCloseBox) {
    freshProgramFolder();
    writeProgramFile("VQ6650N1.000", {});
    writeProgramFile("VQ6650S1.000", {});

    // Cancel at the first showing: nothing chosen, and no path to read.
    PrcChooserResult shown = showAndOperate([](PrcFileChooser& c) { pick(c, 1, c.Cancel); });
    ASSERT_TRUE(shown.ok);
    EXPECT_FALSE(shown.chosen);
    // Even after index 1 was picked, Cancel chooses nothing, and an empty name yields an empty
    // path rather than the folder.
    EXPECT_EQ(ChosenPrcFile, "");
    EXPECT_EQ(ChosenPrcPath(), "");

    // The same chooser shows again; index 1 of the two sorted names is VQ6650S1.000.
    shown = showAndOperate([](PrcFileChooser& c) { pick(c, 1, c.OKButton); });
    ASSERT_TRUE(shown.ok);
    EXPECT_TRUE(shown.chosen);
    EXPECT_EQ(ChosenPrcFile, "VQ6650S1.000");

    // A new file is not listed while the chooser stays loaded; Cancel keeps the name.
    writeProgramFile("VQ6650N0.500", {});
    QStringList listed;
    // Starts at -1 so a callback that never ran cannot pass the index check.
    int selectedIndex = -1;
    ASSERT_TRUE(showAndOperate([&](PrcFileChooser& c) {
                    listed = comboItems(c);
                    selectedIndex = c.PRCCombo->currentIndex();
                    pick(c, 0, c.Cancel);
                }).ok);
    // VQ6650N0.500 would sort first if the folder were listed again; its absence shows the loaded
    // list is reused.
    EXPECT_EQ(listed, (QStringList{"VQ6650N1.000", "VQ6650S1.000"}));
    EXPECT_EQ(selectedIndex, 1) << "the selection stays as it was left";
    EXPECT_EQ(ChosenPrcFile, "VQ6650S1.000");

    // The close box unloads it: the next showing lists afresh and starts with no name.
    shown = showAndOperate([](PrcFileChooser& c) { c.close(); });
    ASSERT_TRUE(shown.ok);
    EXPECT_FALSE(shown.chosen);
    // Unlike OK and Cancel, the close box deletes the chooser.
    EXPECT_EQ(loadedPrcFileChooser(), nullptr);
    // Closing leaves the name alone; it is cleared when the next showing loads a new chooser, as
    // the check inside the next callback shows.
    EXPECT_EQ(ChosenPrcFile, "VQ6650S1.000");
    ASSERT_TRUE(showAndOperate([&](PrcFileChooser& c) {
                    listed = comboItems(c);
                    EXPECT_EQ(ChosenPrcFile, "");
                    c.Cancel->click();
                }).ok);
    // Listed afresh from disk, so the new file now sorts first.
    EXPECT_EQ(listed, (QStringList{"VQ6650N0.500", "VQ6650N1.000", "VQ6650S1.000"}));
    EXPECT_EQ(ChosenPrcFile, "");
}

TEST(PrcFileChooser, WithoutA6650FileFailsUnshownAndLeavesNoName) {
    freshProgramFolder();
    // Only a 6610 file is present, so nothing qualifies.
    writeProgramFile("VQ66101.000", {});
    // A name set beforehand shows that the failure clears it.
    ChosenPrcFile = "VQ6650N1.000";
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = loadedPrcFileChooser() != nullptr;
        if (shown)
            loadedPrcFileChooser()->Cancel->click();
    });
    const PrcChooserResult result = ShowPrcFileChooser();
    // Runs the queued timer now, since the failing call returned without running it; otherwise the
    // check on shown below would test nothing.
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(shown);
    EXPECT_EQ(ChosenPrcFile, "");
    EXPECT_EQ(loadedPrcFileChooser(), nullptr);

    // The file appears later: the next showing loads.
    writeProgramFile("VQ6650N1.000", {});
    EXPECT_TRUE(showAndOperate([](PrcFileChooser& c) { c.OKButton->click(); }).ok);
    EXPECT_EQ(ChosenPrcFile, "VQ6650N1.000");
}

TEST(PrcReaderOnWidgets, FillsTheRegisterListAndGridOfAWindow) {
    freshProgramFolder();
    // Cycle Data names five columns and Flash Data none; the other sections name one each.
    const QString path = writeProgramFile(
        "VQ6650N1.000", prcList({"Concentration", "Flow", "A rather long register name"}) +
                            section("Cycle Data", {"Date", "Time", "Conc", "Flow", "Status"}) +
                            section("Data Logger", {"D"}) + section("Flash Data", {}) +
                            section("Analyzer Audit Data", {"A"}) + section("Aqueous Standards Data", {"Q"}));
    CheckList List1;
    RecordGrid Grid1;
    // The grid starts with 500 rows and 3 columns; after reading it has 4 rows, so the reader sets
    // the size rather than adding rows.
    Grid1.setRows(500);
    Grid1.setCols(3);
    // Five header kinds, one per record section of a 6650 file.
    PrcHeaderTable PrcHeaders(5);
    CheckListRegisters list(List1);
    RecordGridRegisters grid(Grid1);
    // A stale item; the count of 3 afterwards shows the reader empties the list first.
    List1.AddItem("from before");
    ASSERT_TRUE(ReadModelPrcFile(modelProfile(ModelId::Model6650), list, grid, path, PrcHeaders).ok);

    ASSERT_EQ(List1.ListCount(), 3);
    EXPECT_EQ(List1.List(2), "A rather long register name");
    EXPECT_FALSE(List1.Selected(0));
    // One header row plus one row per register.
    ASSERT_EQ(Grid1.Rows(), 4);
    EXPECT_EQ(Grid1.TextMatrix(0, 2), "Value");
    // Column 0 holds the register's number counting from 1, so the third register's row shows "3".
    EXPECT_EQ(Grid1.TextMatrix(3, 0), "3");
    EXPECT_EQ(Grid1.TextMatrix(3, 1), "A rather long register name");
    // Register rows are hidden both in the grid and in its view, where the row index is one less
    // than the grid row.
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(Grid1.RowHeight(r), 0);
        EXPECT_TRUE(Grid1.view()->isRowHidden(r - 1));
    }
    EXPECT_GT(Grid1.RowHeight(0), 0);
    // Each width is the text width of the column's widest text plus one "W": the longest register
    // name for column 1, a fixed run of spaces for column 2 and the text "PRC" for column 0.
    EXPECT_EQ(Grid1.ColWidth(1), Grid1.TextWidth("A rather long register nameW"));
    EXPECT_EQ(Grid1.ColWidth(2), Grid1.TextWidth(QString(18, u' ') + "W"));
    EXPECT_EQ(Grid1.ColWidth(0), Grid1.TextWidth("PRCW"));
    // Kind 0 is the first section, Cycle Data, whose fifth column (index 4) is Status.
    EXPECT_EQ(PrcHeaders.at(0, 4), "Status");
    // Counts are kept per section in file order: five columns for Cycle Data, none for Flash Data
    // at index 2.
    EXPECT_EQ(PrcSectionCounts[0], 5);
    EXPECT_EQ(PrcSectionCounts[2], 0);

    // The window's own width measure takes the place of the grid's.
    RecordGridRegisters measured(Grid1,
                                 [](const QString& text) { return static_cast<int>(text.size()) * 10; });
    ASSERT_TRUE(ReadModelPrcFile(modelProfile(ModelId::Model6650), list, measured, path, PrcHeaders).ok);
    // The measure gives 10 per character: the longest name has 27 characters, plus "W" makes 28,
    // so 280.
    EXPECT_EQ(Grid1.ColWidth(1), 280);

    // Handed the program folder itself (nothing chosen), the reader ends at opening with
    // the list emptied and the grid as it was.
    EXPECT_FALSE(ReadModelPrcFile(modelProfile(ModelId::Model6650), list, grid,
                                  talvex::platform::programFolder(), PrcHeaders)
                     .ok);
    // The list is emptied before the file is opened and the grid is touched only after, which is
    // why only the list changed.
    EXPECT_EQ(List1.ListCount(), 0);
    EXPECT_EQ(Grid1.Rows(), 4);
}
