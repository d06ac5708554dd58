// Large generated stores, records added while serving and wide records, read over the line.
#include "ptyline.h"
#include "testscenario.h"

#include <QSet>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace aksimtest;

namespace {

// Reads the current store with ASTO n until a reply brings no record; returns the records.
QList<QByteArray> readAll(PtyLine& line, int perRequest, int* requests = nullptr) {
    QList<QByteArray> records;
    for (int i = 0; i < 100000; ++i) {
        if (requests)
            ++*requests;
        if (!line.write(frame("4ASTO K0 " + QByteArray::number(perRequest)))) {
            ADD_FAILURE() << "write failed";
            return records;
        }
        // The whole reply: the frame with its ending, then as many lines as it announces.
        QByteArray bytes;
        qsizetype end = -1;
        int count = -1;
        for (;;) {
            // read(1) returns at least one byte, and possibly more when more has arrived; an empty
            // result means ten seconds passed without one.
            const QByteArray more = line.read(1);
            if (more.isEmpty()) {
                ADD_FAILURE() << "the reply stopped after " << bytes.size() << " bytes";
                return records;
            }
            bytes += more;
            // The head ends at ETX CR LF, the BaseScenario ending. Its last blank-separated field
            // is the record count: "\x024ASTO 0 3" gives 3. Then end moves past those three bytes.
            if (end < 0 && (end = bytes.indexOf("\x03\r\n")) >= 0) {
                const QByteArray head = bytes.left(end);
                count = head.mid(head.lastIndexOf(' ') + 1).toInt();
                end += 3;
            }
            // The reply is complete once as many CR LF pairs follow the head as the count
            // announced.
            if (end >= 0 && bytes.mid(end).count("\r\n") >= count)
                break;
        }
        if (count == 0)
            return records;
        // Splitting on LF leaves an empty piece after the last record, and each record keeps its
        // CR until chop(1) removes it.
        QList<QByteArray> lines = bytes.mid(end).split('\n');
        lines.removeLast(); // after the last line end
        for (QByteArray& l : lines) {
            l.chop(1);
            records.append(l);
        }
    }
    ADD_FAILURE() << "the store never ran dry";
    return records;
}

TEST(AksimStores, GeneratorPatterns) {
    struct Case {
        aksim::RecordGenerator generator;
        QList<QByteArray> expected;
    };
    // A generator row is {count, pattern, first index, start, step seconds}. {i:4} pads to four
    // digits, so 98 gives "0098". {seq:3} writes three running numbers per record that carry on to
    // the next record. A count of 0 gives no records and no error.
    const Case cases[] = {
        {{3, "r{i}", 0, "01/05/2026 00:00:00", 3600}, {"r0", "r1", "r2"}},
        {{2, "{i:4},{i}", 98, "01/05/2026 00:00:00", 3600}, {"0098,98", "0099,99"}},
        // The step carries over midnight, month and year ends.
        {{3, "{date},{time}", 0, "12/31/2026 23:00:00", 1800},
         {"12/31/2026,23:00:00", "12/31/2026,23:30:00", "01/01/2027,00:00:00"}},
        {{2, "\"{date}\" {time}", 0, "02/28/2028 12:00:00", 86400},
         {"\"02/28/2028\" 12:00:00", "\"02/29/2028\" 12:00:00"}},
        {{2, "x{seq:3}y", 0, "01/05/2026 00:00:00", 3600}, {"x1,2,3y", "x4,5,6y"}},
        {{0, "{i}", 0, "01/05/2026 00:00:00", 3600}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generator.pattern.toStdString());
        QString error;
        EXPECT_EQ(aksim::generateRecords(c.generator, &error), c.expected);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(AksimStores, GeneratorRefusals) {
    // Refused: an unknown placeholder, an unclosed brace, {seq} without a width, a width of 0, a
    // start in another date form, a negative count, an unknown key, a non-object generator, an
    // append without afterRequest, a misspelt key, and a fault with zero times.
    const char* cases[] = {
        R"({"stores": [{"generate": {"count": 3, "pattern": "{j}"}}]})",
        R"({"stores": [{"generate": {"count": 3, "pattern": "{i"}}]})",
        R"({"stores": [{"generate": {"count": 3, "pattern": "{seq}"}}]})",
        R"({"stores": [{"generate": {"count": 3, "pattern": "{i:0}"}}]})",
        R"({"stores": [{"generate": {"count": 3, "pattern": "{date}", "start": "2026-01-05"}}]})",
        R"({"stores": [{"generate": {"count": -1, "pattern": "{i}"}}]})",
        R"({"stores": [{"generate": {"count": 3, "pattern": "{i}", "every": 1}}]})",
        R"({"stores": [{"generate": [7]}]})",
        R"({"stores": [{"appends": [{"records": ["a"]}]}]})",
        R"({"stores": [{"appends": [{"afterRequest": 2, "record": ["a"]}]}]})",
        R"({"faults": [{"argument": "1", "times": 0}]})",
    };
    for (const char* json : cases) {
        QString error;
        EXPECT_FALSE(aksim::parseScenario(json, nullptr, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
}

TEST(AksimStores, ThousandsOfGeneratedRecordsWithTheStorePointer) {
    // Literal records first, then two generators; the second store is chosen by the register.
    aksim::Scenario s = baseScenarioWith("stores", R"([
        {"name": "A", "select": 1, "records": ["x"]},
        {"name": "B", "select": 2, "records": ["first"],
         "generate": [{"count": 5000, "pattern": "{date},{time},{i:5}", "stepSeconds": 60},
                      {"count": 2, "pattern": "tail{i}"}]}])");
    // One literal record, plus 5000 generated, plus 2 generated, gives 5003. Record 5000 is index
    // 4999, which is 4999 minutes or 3 days 11:19 after 01/05/2026 00:00, giving 01/08/2026
    // 11:19:00. The tail generator starts at 0, so record 5002 is tail1. The set size shows that
    // every record is distinct.
    ASSERT_EQ(s.stores.at(1).records.size(), 5003);
    EXPECT_EQ(s.stores.at(1).records.at(1), QByteArray("01/05/2026,00:00:00,00000"));
    EXPECT_EQ(s.stores.at(1).records.at(5000), QByteArray("01/08/2026,11:19:00,04999"));
    EXPECT_EQ(s.stores.at(1).records.at(5002), QByteArray("tail1"));
    EXPECT_EQ(QSet<QByteArray>(s.stores.at(1).records.begin(), s.stores.at(1).records.end()).size(), 5003);

    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(line.exchange("4EREG K0 38 2 ", reply("4EREG 0 38").size()), reply("4EREG 0 38"));
    // E puts the pointer one before the count, at 5002, so ASTO returns only tail1.
    EXPECT_EQ(line.exchange("4SSTO K0 E", reply("4SSTO 0 5002").size()), reply("4SSTO 0 5002"));
    EXPECT_EQ(line.exchange("4ASTO K0 10", reply("4ASTO 0 1", "tail1\r\n").size()),
              reply("4ASTO 0 1", "tail1\r\n"));
    // From 5003, a step of -4000 gives 1003.
    EXPECT_EQ(line.exchange("4SSTO K0 -4000", reply("4SSTO 0 1003").size()), reply("4SSTO 0 1003"));
    EXPECT_EQ(line.exchange("4SSTO K0 B", reply("4SSTO 0 0").size()), reply("4SSTO 0 0"));
    int requests = 0;
    EXPECT_EQ(readAll(line, 1000, &requests), s.stores.at(1).records);
    // Five reads of 1000 records, one of the last 3, and one empty read make seven requests.
    EXPECT_EQ(requests, 7); // six reads with records (the last one of 3), one empty
    EXPECT_EQ(sim->storePointer(1), 5003);
    // Store index 0 was never read, so its pointer stays 0.
    EXPECT_EQ(sim->storePointer(0), 0);
    EXPECT_EQ(sim->recordCount(1), 5003);
}

TEST(AksimStores, RecordsAppendedWhileServing) {
    auto sim = startSimulator(scenarioFrom(BaseScenario));
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(readAll(line, 10), QList<QByteArray>({"r1", "r2", "r3", "r4"}));

    // A reader that went past the end picks up what is stored later, from its pointer on.
    ASSERT_TRUE(sim->appendRecords(0, {"r5", "r6"}));
    EXPECT_EQ(sim->recordCount(0), 6);
    // The pointer stayed at 4 past the old end, so the first record appended, r5, comes next.
    EXPECT_EQ(line.exchange("4ASTO K0 1", reply("4ASTO 0 1", "r5\r\n").size()), reply("4ASTO 0 1", "r5\r\n"));
    // E puts the pointer at 5, one before the new count of 6, so r6 is still unread when the
    // threaded part starts.
    EXPECT_EQ(line.exchange("4SSTO K0 E", reply("4SSTO 0 5").size()), reply("4SSTO 0 5"));
    // Store indexes outside the scenario's stores are refused.
    EXPECT_FALSE(sim->appendRecords(2, {"x"}));
    EXPECT_FALSE(sim->appendRecords(-1, {"x"}));

    // Records added from another thread in the middle of a download all arrive, in order.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            sim->appendRecords(0, {"n" + QByteArray::number(i)});
        done = true;
    });
    QList<QByteArray> got;
    for (int round = 0; round < 100000 && got.size() < 201; ++round) {
        // done is read before the pass, so the pass that ends the loop started after every append.
        // That way no record is left behind.
        const bool finished = done;
        got += readAll(line, 7);
        if (finished)
            break; // every record was stored before this last pass
    }
    writer.join();
    QList<QByteArray> expected = {"r6"};
    for (int i = 0; i < 200; ++i)
        expected.append("n" + QByteArray::number(i));
    EXPECT_EQ(got, expected);
}

// Appends are tied to request numbers. Request 2 is answered first and a2 joins after it. Request
// 3 returns a2 and then adds g0 and g1 for request 4. Generated appends start counting at 0.
TEST(AksimStores, ScenarioAppendsAfterANumberedRequest) {
    aksim::Scenario s = baseScenarioWith("stores", R"([
        {"name": "A", "select": 1, "records": ["a1"],
         "appends": [{"afterRequest": 2, "records": ["a2"]},
                     {"afterRequest": 3, "generate": {"count": 2, "pattern": "g{i}"}}]}])");
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(line.exchange("4ASTO K0 5", reply("4ASTO 0 1", "a1\r\n").size()), reply("4ASTO 0 1", "a1\r\n"));
    // Request 2 is answered before its records join the store.
    EXPECT_EQ(line.exchange("4ASTO K0 5", reply("4ASTO 0 0").size()), reply("4ASTO 0 0"));
    EXPECT_EQ(line.exchange("4ASTO K0 5", reply("4ASTO 0 1", "a2\r\n").size()), reply("4ASTO 0 1", "a2\r\n"));
    EXPECT_EQ(line.exchange("4ASTO K0 5", reply("4ASTO 0 2", "g0\r\ng1\r\n").size()),
              reply("4ASTO 0 2", "g0\r\ng1\r\n"));
    EXPECT_EQ(line.exchange("4ASTO K0 5", reply("4ASTO 0 0").size()), reply("4ASTO 0 0"));
}

TEST(AksimStores, RecordOf120Fields) {
    aksim::Scenario s = baseScenarioWith(
        "stores",
        R"([{"name": "Wide", "select": 1, "generate": {"count": 3, "pattern": "{date},{time},{seq:118}"}}])");
    // Date, time and 118 running numbers make 120 fields. Record 0 holds 1 to 118 and record 1
    // holds 119 to 236, so it ends ",235,236".
    ASSERT_EQ(s.stores.at(0).records.size(), 3);
    const QByteArray wide = s.stores.at(0).records.at(1);
    EXPECT_EQ(wide.split(',').size(), 120);
    EXPECT_TRUE(wide.endsWith(",235,236"));
    s.baud = 9600; // as paced as a real line: the long tail must not be cut or reordered
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    EXPECT_EQ(readAll(line, 2), s.stores.at(0).records);
}

} // namespace
