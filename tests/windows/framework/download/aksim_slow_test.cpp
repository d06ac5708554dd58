// A line that drops in the middle of a download: the reads time out (real waits of the
// control's shortest time-out) and the kind ends with the records before the drop.
#include "downloadoverline.h"

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

TEST_F(DownloadOverLine, ALineDropInTheMiddleEndsTheRunWithTheRecordsBeforeIt) {
    const QList<QByteArray> stored = aksim::generateRecords({80, "\"{date}\",{time},{i},24.000"});
    // The line drops after the select, the pointer and three reads.
    start("5120D", {stored}, [](aksim::Scenario& s) { s.dropAfterRequests = 5; });
    control->setTimeOut(1000);
    window.down << QStringLiteral("ID_All");

    const DownloadRun run = download();

    ASSERT_EQ(run.kinds.size(), 1) << (run.failure ? run.failure->toStdString() : std::string());
    EXPECT_EQ(run.kinds[0].recordsReceived, 30);
    EXPECT_EQ(window.records(0), rowsOf(stored.mid(0, 30)));
    EXPECT_EQ(run.kinds[0].end, KindEnd::TimedOut);
    EXPECT_TRUE(window.restored());
}

} // namespace
