// Scenario files, the shipped model scenarios and the aksim program.
#include "ptyline.h"
#include "testscenario.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace aksimtest;

namespace {

TEST(AksimScenario, Defaults) {
    // An empty object yields every default, including a storeRegister of -1, so no register
    // selects among stores.
    aksim::Scenario s = scenarioFrom("{}");
    EXPECT_EQ(s.station, 4);
    EXPECT_EQ(s.channel, QByteArray("K0"));
    EXPECT_EQ(s.replyEnding, QByteArray("\r\n"));
    EXPECT_EQ(s.status, QByteArray("0"));
    EXPECT_EQ(s.baud, 9600);
    EXPECT_EQ(s.storeRegister, -1);
    EXPECT_FALSE(s.modem.enabled);
    EXPECT_EQ(s.modem.dialResult, QByteArray("CONNECT 9600"));
}

TEST(AksimScenario, ValuesAndByteTexts) {
    aksim::Scenario s = scenarioFrom(R"({"station": 7, "channel": [65, 66], "replyEnding": "\n",
        "registers": {"3": 1.5, "12": {"name": "Flow", "value": "a\u00ff"}},
        "stores": [{"select": 2, "pointer": 9, "records": ["x", 7]}], "texts": {"akid": "M V"},
        "faults": [{"request": 2, "status": "x", "chunkSize": 3}]})");
    EXPECT_EQ(s.station, 7);
    EXPECT_EQ(s.channel, QByteArray("AB"));
    EXPECT_EQ(s.replyEnding, QByteArray("\n"));
    EXPECT_EQ(s.registers.value(3).value, QByteArray("1.5"));
    EXPECT_EQ(s.registers.value(12).name, QStringLiteral("Flow"));
    EXPECT_EQ(s.registers.value(12).value, QByteArray("a\xff"));
    ASSERT_EQ(s.stores.size(), 1);
    EXPECT_EQ(s.stores.at(0).pointer, 2); // kept inside the store
    EXPECT_EQ(s.stores.at(0).records, QList<QByteArray>({"x", "7"}));
    ASSERT_EQ(s.faults.size(), 1);
    EXPECT_EQ(s.faults.at(0).request, 2);
    EXPECT_EQ(s.faults.at(0).status, QByteArray("x"));
    EXPECT_EQ(s.faults.at(0).chunkSize, 3);
}

// Each text is refused, with a non-empty error. Examples: a misspelt key, station 12, a station
// given as a string, a one-letter channel, an ending byte of 300, and a text character above
// Latin-1.
TEST(AksimScenario, Refusals) {
    const char* cases[] = {
        "not json",
        "[]",
        R"({"stattion": 4})",
        R"({"station": 12})",
        R"({"station": "4"})",
        R"({"channel": "K"})",
        R"({"replyEnding": [13, 300]})",
        R"({"registers": {"x": "1"}})",
        R"({"registers": {"1": {"value": "1", "unit": "V"}}})",
        R"({"stores": [{"records": ["a"], "selected": 1}]})",
        R"({"faults": [{"delay": 100}]})",
        R"({"faults": [{"noReply": 1}]})",
        R"({"texts": {"akidd": "x"}})",
        R"({"texts": {"akid": "\u0100"}})",
        R"({"modem": {"enabled": true, "dial": "BUSY"}})",
        R"({"currentStore": 1, "stores": [{"records": []}]})",
    };
    for (const char* json : cases) {
        QString error;
        // The null scenario pointer lets parseScenario check text without keeping a result.
        EXPECT_FALSE(aksim::parseScenario(json, nullptr, &error)) << json;
        EXPECT_FALSE(error.isEmpty()) << json;
    }
    QString error;
    EXPECT_FALSE(aksim::loadScenario("/nonexistent/aksim.json", nullptr, &error));
    // A load failure names the file in its error.
    EXPECT_TRUE(error.contains("/nonexistent/aksim.json"));
}

// What the instrument windows read of each model (the identification registers and the
// store-select register with the value of each record kind).
struct ModelCase {
    // Each row of Models gives the file name, the registers that must hold a value, the register
    // that selects stores (or -1), the select value of each store in order, and the screen type.
    const char* model;
    QList<int> identityRegisters;
    int storeRegister;
    QList<int> selects;
    QByteArray screenType;
};

const ModelCase Models[] = {
    {"3310", {64, 63, 31, 77, 84}, -1, {0}, "text"},
    {"3315", {2, 1}, -1, {0}, "text"},
    {"3350", {64, 63, 31, 77, 84}, -1, {0}, "text"},
    {"5120FRM", {1, 2}, 38, {1, 2}, "text"},
    {"5120D", {1, 2}, 42, {1, 2}, "text"},
    {"5120HUB", {1, 2}, 96, {1, 2}, "text"},
    {"5110", {7}, 6, {0, 1, 10, 11, 12}, "text"},
    {"5125", {1, 2, 128, 187, 298}, 31, {0, 1, 2, 10}, "text"},
    {"5130", {1, 2, 157, 177, 212, 213, 228}, 37, {0, 1, 2}, "text"},
    {"6630", {1, 2}, 32, {0, 2, 4}, "text"},
    {"6610", {2}, 158, {0, 1, 3}, "graphic"},
    {"6650", {2}, 127, {0, 1, 2, 3, 4}, "graphic"},
};

// Each shipped scenario is loaded from AKSIM_SCENARIOS and checked against its row of Models.
TEST(AksimScenario, ShippedModels) {
    for (const ModelCase& m : Models) {
        SCOPED_TRACE(m.model);
        aksim::Scenario s;
        QString error;
        ASSERT_TRUE(aksim::loadScenario(QStringLiteral(AKSIM_SCENARIOS "/%1.json").arg(m.model), &s, &error))
            << error.toStdString();
        EXPECT_EQ(s.model, QString::fromLatin1(m.model));
        EXPECT_TRUE(s.texts.value("akid").startsWith(QByteArray(m.model) + ' '));
        // Registers are numbered without gaps, as a PRC file lists them.
        EXPECT_EQ(s.registers.firstKey(), 1);
        EXPECT_EQ(s.registers.lastKey(), s.registers.size());
        for (int prc : m.identityRegisters)
            EXPECT_FALSE(s.registers.value(prc).value.isEmpty()) << prc;
        EXPECT_EQ(s.storeRegister, m.storeRegister);
        ASSERT_EQ(s.stores.size(), m.selects.size());
        for (int i = 0; i < s.stores.size(); ++i) {
            const aksim::RecordStore& store = s.stores.at(i);
            // Select values are compared only for models with a store register, since those
            // without one have a single store.
            if (m.storeRegister >= 0) {
                EXPECT_EQ(store.select, m.selects.at(i));
            }
            EXPECT_GE(store.records.size(), 24);
            // The width is taken from each store's first record, so every record with a comma and
            // the header must match it.
            const qsizetype fields = store.records.first().count(',') + 1;
            for (const QByteArray& record : store.records) {
                // Records without a comma stand for what an instrument logs between records.
                if (record.contains(',')) {
                    EXPECT_EQ(record.count(',') + 1, fields) << record.toStdString();
                }
                EXPECT_FALSE(record.contains('\r') || record.contains('\n'));
            }
            if (!store.header.isEmpty()) {
                EXPECT_EQ(store.header.count(',') + 1, fields);
                EXPECT_FALSE(store.header.contains(' ')); // LDHD takes the text up to a blank
            }
        }
        EXPECT_EQ(s.screen.value("type").toString().toLatin1(), m.screenType);
    }
}

TEST(AksimScenario, ModelInstrumentAnswers) {
    // A sampler end to end: identification, store select and a record read.
    aksim::Scenario s;
    ASSERT_TRUE(aksim::loadScenario(QStringLiteral(AKSIM_SCENARIOS "/6630.json"), &s));
    s.baud = 0;
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    // In 6630, EREG 32 4 picks the store whose select is 4, the third in {0, 2, 4}, so its first
    // record is expected at stores.at(2).
    EXPECT_EQ(line.exchange("4AREG K0 1", reply("4AREG 0 1 1.050").size()), reply("4AREG 0 1 1.050"));
    EXPECT_EQ(line.exchange("4EREG K0 32 4 ", reply("4EREG 0 32").size()), reply("4EREG 0 32"));
    const QByteArray first = s.stores.at(2).records.first();
    EXPECT_EQ(line.exchange("4ASTO K0 1", reply("4ASTO 0 1", first + "\r\n").size()),
              reply("4ASTO 0 1", first + "\r\n"));
}

// EXPECT rather than ASSERT is used, because fatal gtest assertions need a void function; on
// failure a default Scenario comes back.
aksim::Scenario model(const char* name) {
    aksim::Scenario s;
    QString error;
    EXPECT_TRUE(aksim::loadScenario(QStringLiteral(AKSIM_SCENARIOS "/%1.json").arg(name), &s, &error))
        << error.toStdString();
    s.baud = 0;
    return s;
}

TEST(AksimScenario, ModelRecordLayouts) {
    // The fields the windows read by position: every record of the store matches.
    struct Case {
        const char* model;
        QString store;
        int fields;
        const char* pattern; // matched against the start of every record
    };
    // Each pattern has D replaced by the date expression and then T by the time expression.
    // Neither expression holds a capital D or T, so "D,T," becomes
    // ^\d\d/\d\d/\d{4},\d\d:\d\d:\d\d, . An empty pattern matches any record, leaving only the
    // field count to check.
    const QString date = QStringLiteral("\\d\\d/\\d\\d/\\d{4}");
    const QString time = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");
    const Case cases[] = {
        {"3310", "Storage Data", 20, "D,T,0,0,"},
        {"3350", "Storage Data", 20, "D,T,0,0,"},
        {"5120FRM", "Filter Data", 10, "\"D\",T,"},
        {"5120FRM", "Interval Data", 7, "\"D\",T,"},
        {"5120D", "Filter Data", 10, "\"D\",T,"},
        {"5120D", "Interval Data", 7, "\"D\",T,"},
        {"5120HUB", "Filter Data", 10, "\"D\",T,"},
        {"5120HUB", "Interval Data", 7, "\"D\",T,"},
        {"5110", "Filter Data", 13, ""},
        {"5110", "Input Data", 11, "D,T,"},
        {"5110", "Filter Data 1.040", 10, ""},
        {"5110", "Input Data 1.040", 10, "D,T,"},
        {"5125", "Filter Data", 10, "D,T,"},
        {"5125", "Dichot Filter Data", 12, "D,T,"},
        {"6630", "Set Point", 7, "\\d+,T,D,"},
        {"6630", "Carbon Concentration", 7, "\\d+,T,D,"},
        {"6630", "Calibration Audit", 6, "\\d+,T,D,"},
        {"6610", "Cycle Data", 6, "D T,"},
        {"6610", "Data Logger", 6, "D T,"},
        {"6610", "System Log", 3, "D T,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.store.toStdString());
        const aksim::Scenario s = model(c.model);
        const QRegularExpression start('^' +
                                       QString::fromLatin1(c.pattern).replace('D', date).replace('T', time));
        const aksim::RecordStore* store = nullptr;
        // With no break, a later store of the same name would be the one checked.
        for (const aksim::RecordStore& candidate : s.stores)
            if (candidate.name == c.store)
                store = &candidate;
        ASSERT_NE(store, nullptr);
        if (!store->header.isEmpty()) {
            EXPECT_EQ(store->header.count(',') + 1, c.fields);
        }
        for (const QByteArray& record : store->records) {
            EXPECT_EQ(record.count(',') + 1, c.fields) << record.toStdString();
            EXPECT_TRUE(start.match(QString::fromLatin1(record)).hasMatch()) << record.toStdString();
        }
    }
}

TEST(AksimScenario, ModelSpecifics) {
    const aksim::Scenario s3315 = model("3315");
    // The 3315 reports configuration 2.
    EXPECT_EQ(s3315.texts.value("lcfg"), QByteArray("2")); // the configuration shipped
    for (const char* name : {"3310", "3350"}) {
        const aksim::Scenario s = model(name);
        EXPECT_EQ(s.registers.value(31).name, QStringLiteral("Storage Control"));
        // Registers 77 to 84 must each name an existing register. A non-number would read as 0,
        // which is never a key, since keys start at 1.
        for (int prc = 77; prc <= 84; ++prc)
            EXPECT_TRUE(s.registers.contains(s.registers.value(prc).value.toInt())) << prc;
    }
    // 5125 filter types hold numbers (1 stands for "A").
    const aksim::Scenario s5125 = model("5125");
    // Registers 187 to 218 must parse as integers of at least 1.
    for (int prc = 187; prc <= 218; ++prc) {
        bool ok = false;
        EXPECT_GE(s5125.registers.value(prc).value.toInt(&ok), 1) << prc;
        EXPECT_TRUE(ok) << prc;
    }
    // 5110: one batch holds a record without a comma and an empty one.
    const aksim::Scenario s5110 = model("5110");
    // Only the first ten records of the last store, select 12, are counted.
    const QList<QByteArray> mixed = s5110.stores.last().records.mid(0, 10);
    EXPECT_EQ(s5110.stores.last().select, 12);
    EXPECT_EQ(std::count_if(mixed.begin(), mixed.end(), [](const QByteArray& r) { return r.isEmpty(); }), 1);
    EXPECT_EQ(std::count_if(mixed.begin(), mixed.end(),
                            [](const QByteArray& r) { return !r.isEmpty() && !r.contains(','); }),
              1);
}

TEST(AksimScenario, MassMonitorHeaderKeysAndScreen) {
    // The 3315 answers its store's names on LDHD, a line feed inside a name included; the
    // 4 x 20 screen shows the code of a received key, and KEYB bytes up to 159 arrive intact.
    aksim::Scenario s = model("3315");
    // The header is replaced with one that holds a line feed, and LDHD must return it unchanged.
    s.stores[0].header = "Date,Time,Mass\nConc,TotalMass";
    auto sim = startSimulator(s);
    PtyLine line(sim->slaveDevice());
    const QByteArray header = reply("4LDHD 0 Date,Time,Mass\nConc,TotalMass");
    EXPECT_EQ(line.exchange("4LDHD K0", header.size()), header);
    EXPECT_EQ(line.exchange("4LCFG K0", reply("4LCFG 0 2").size()), reply("4LCFG 0 2"));
    // static_cast<char> keeps the byte value for codes 128 to 159 even where char is signed.
    QByteArray keys; // the keypad's codes: 10-22, 48-57 and the high ones up to 159
    for (int code = 10; code <= 22; ++code)
        keys += static_cast<char>(code);
    for (int code = 48; code <= 57; ++code)
        keys += static_cast<char>(code);
    for (int code : {66, 107, 119, 127, 128, 145, 159})
        keys += static_cast<char>(code);
    EXPECT_EQ(line.exchange("4KEYB K0 " + keys, reply("4KEYB 0").size()), reply("4KEYB 0"));
    ASSERT_TRUE(sim->waitForRequests(3, 10000));
    // The log shows the raw key bytes exactly as sent, the high codes included.
    EXPECT_EQ(sim->requests().last().bytes, frame("4KEYB K0 " + keys));
    // Asking for 200 bytes with a 300 ms limit collects whatever the full screen sends.
    const QByteArray screen = line.exchange("4SCRF K0", 200, 300);
    // The bottom row of the 4 x 20 screen shows the last key, 159, padded to twenty characters.
    EXPECT_TRUE(screen.contains(" 3 \"" + QByteArray("KEY 159").leftJustified(20) + '"'))
        << screen.toStdString();
}

// The program prints the device path as its first output line and points the --link symlink at it.
// On terminate it exits normally with code 0 and removes the link.
TEST(AksimProgram, ServesUntilTerminated) {
    QTemporaryDir dir;
    const QString link = dir.filePath("instrument");
    const QString log = dir.filePath("requests.log");
    QProcess program;
    program.start(QStringLiteral(AKSIM_PROGRAM),
                  {"--scenario", QStringLiteral(AKSIM_SCENARIOS "/5120FRM.json"), "--link", link, "--baud",
                   "0", "--log", log});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForReadyRead(30000));
    const QString device = QString::fromLocal8Bit(program.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith("/dev/pts/")) << device.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), device);
    {
        PtyLine line(link);
        const QByteArray expected = reply("4AKID 0 5120FRM 1.300");
        EXPECT_EQ(line.exchange("4AKID K0", expected.size()), expected);
    }
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    // The log line has four blank-separated fields: the request number, one unchecked field, the
    // command, and the frame in hex.
    const QList<QByteArray> fields = logFile.readAll().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(0), QByteArray("1"));
    EXPECT_EQ(fields.at(2), QByteArray("AKID"));
    EXPECT_EQ(QByteArray::fromHex(fields.at(3)), frame("4AKID K0"));
}

TEST(AksimProgram, RefusesBadArguments) {
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    // Usage errors exit with 2, and a scenario that cannot be loaded exits with 1.
    const Case cases[] = {
        {{}, 2},
        {{"--scenario"}, 2},
        {{"--scenario", AKSIM_SCENARIOS "/3310.json", "--baud", "fast"}, 2},
        {{"--frobnicate", "x"}, 2},
        {{"--scenario", "/nonexistent.json"}, 1},
    };
    for (const Case& c : cases) {
        QProcess program;
        program.start(QStringLiteral(AKSIM_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), c.exitCode) << c.arguments.join(' ').toStdString();
    }
}

} // namespace
