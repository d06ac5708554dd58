// Stores of more than a thousand records arrive row for row as the instrument served them;
// a refused read after productive ones ends the kind with what arrived.
#include "downloadoverline.h"

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

TEST_F(DownloadOverLine, BothKindsOfA5120FrmArriveRowForRow) {
    const QList<QByteArray> filter =
        aksim::generateRecords({1234, "\"{date}\",{time},{i:5},{seq:6}", 0, "01/05/2026 00:00:00", 86400});
    const QList<QByteArray> interval =
        aksim::generateRecords({1057, "\"{date}\",{time},{i},24.000,{seq:3}", 7});
    start("5120FRM", {filter, interval});
    window.down << QStringLiteral("ID_All");

    const DownloadRun run = download();

    // The streamed failure text is only built when the assertion fails, so dereferencing the
    // optional is reached only when it holds a message.
    ASSERT_FALSE(run.failure) << run.failure->toStdString();
    ASSERT_EQ(run.kinds.size(), 2);
    EXPECT_EQ(run.kinds[0].end, KindEnd::Completed);
    EXPECT_EQ(run.kinds[0].recordsReceived, 1234);
    EXPECT_EQ(run.kinds[1].recordsReceived, 1057);
    const QList<QStringList> filterRows = window.records(0);
    const QList<QStringList> intervalRows = window.records(1);
    const QList<QStringList> servedFilter = rowsOf(filter);
    const QList<QStringList> servedInterval = rowsOf(interval);
    // Sizes are checked first so that indexing servedFilter[i] in the loop stays in range; the
    // per-row loop names the first differing row instead of dumping two lists of over a thousand
    // rows.
    ASSERT_EQ(filterRows.size(), servedFilter.size());
    for (int i = 0; i < filterRows.size(); ++i)
        ASSERT_EQ(filterRows[i], servedFilter[i]) << "filter row " << i;
    ASSERT_EQ(intervalRows.size(), servedInterval.size());
    for (int i = 0; i < intervalRows.size(); ++i)
        ASSERT_EQ(intervalRows[i], servedInterval[i]) << "interval row " << i;
    EXPECT_EQ(window.cols[0], 9);
    // EREG, SSTO, 124 reads + 4; EREG, SSTO, 106 reads + 4.
    EXPECT_EQ(commandWords().count("ASTO"), 128 + 110);
    // The run begins with the store select and the pointer before any read.
    EXPECT_EQ(commandWords().mid(0, 2), (QStringList{"EREG", "SSTO"}));
    // Register 38 is the store select; after both kinds it is left on the second kind's value.
    EXPECT_EQ(sim->registerValue(38), "2");
    EXPECT_TRUE(window.restored());
}

TEST_F(DownloadOverLine, A3310ContinuesWithTheRecordsStoredSinceItsLastRun) {
    const QList<QByteArray> first = aksim::generateRecords({1003, "{date},{time},0,0,{seq:16}"});
    start("3310", {first});
    window.onPrepareHeadings = [this] { return readStorageVariables(*queue); };

    DownloadRun run = download();
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].recordsReceived, 1003);
    EXPECT_EQ(window.records(0), rowsOf(first));
    EXPECT_EQ(commandWords().count("ASTO"), 101 + 5);

    // The later records begin at index 2000 and carry 1 in the third field, so a repeat of the
    // first batch would show in the row comparison.
    const QList<QByteArray> later = aksim::generateRecords({12, "{date},{time},1,0,{seq:16}", 2000});
    ASSERT_TRUE(sim->appendRecords(0, later));
    run = download(false);
    ASSERT_EQ(run.kinds.size(), 1);
    EXPECT_EQ(run.kinds[0].recordsReceived, 12);
    // 1003 earlier rows plus 12 new ones: the grid keeps the earlier rows and appends the new ones
    // instead of starting over.
    EXPECT_EQ(run.kinds[0].recordRows, 1015);
    EXPECT_EQ(window.records(0), rowsOf(first + later));
}

TEST_F(DownloadOverLine, AnSeAfterProductiveReadsEndsTheKindWithTheRecordsThatArrived) {
    start("6630", {aksim::generateRecords({25, "{i},{time},{date},1.5"})});
    aksim::Fault refuse;
    refuse.command = "ASTO";
    refuse.syntaxError = true;
    sim->addFault(5, refuse); // EREG, SSTO, two reads, then every further read is refused
    for (int request = 6; request <= 12; ++request)
        sim->addFault(request, refuse);
    // Only the one kind is chosen, so the run has exactly one kind to read.
    window.down << QStringLiteral("ID_SetPoint");

    const DownloadRun run = download();

    ASSERT_EQ(run.kinds.size(), 1);
    // Two productive reads of ten records each give 20.
    EXPECT_EQ(run.kinds[0].recordsReceived, 20);
    EXPECT_EQ(window.records(0).size(), 20);
    EXPECT_EQ(run.kinds[0].lastReply, "SE");
    EXPECT_EQ(run.kinds[0].end, KindEnd::Error);
    // Two answered reads and four refused ones before the kind gives up.
    EXPECT_EQ(commandWords().count("ASTO"), 6);
}

} // namespace
