// Both sampler windows against the instrument simulator on a pseudo-terminal, used as an
// operator would: the identification after a connection command, the downloads and their
// log blocks, the saved files, the filter lists through the grid's editors and tools, and
// the storage pointers. Everything is checked from the simulator's request log, its
// registers and what the window shows.
#include "platform/grid/checklist.h"
#include "samplersonthewire.h"
#include "support/nestedwaits.h"
#include "support/taskrun.h"
#include "windows/framework/registers/registerview.h"

using namespace talvex;
using namespace talvex::windows;
using namespace talvex::testing;

namespace {

// After the unframed connection command and its wait, each model asks exactly its
// registers; the caption, the PRC panel and the main window's status name the instrument.
TEST_F(SamplersOnTheWire, IdentificationOfBothModels) {
    const struct {
        const char* model;
        const char* exchangeSetting; // register 128; nullptr: the scenario's
        QStringList reads;
        const char* caption;
        const char* panel;
        const char* filterColumn3; // the filter records' fourth column name
        int filterRows;
        const char* waitCaption = nullptr; // during the wait; nullptr: not checked
    } cases[] = {
        {"5125",
         nullptr,
         {"AREG 1", "AREG 2", "AREG 128"},
         "Roof Model 5125  Version 1.110  Instrument Serial 25077",
         "VQ51251.110",
         "FilterID",
         33},
        {"5125",
         "3",
         {"AREG 1", "AREG 2", "AREG 128"},
         "Roof Model 5125-D  Version 1.110  Instrument Serial 25077",
         "VQ51251.110",
         "FineFilterID",
         33},
        {"5130",
         nullptr,
         {"AREG 1", "AREG 2", "AREG 157", "AREG 228", "AREG 213"},
         "Roof 5130  Version 1.020  Instrument Serial 26011",
         "VQ51301.020",
         "StartTime",
         5,
         "AK Protocol Control Unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + (c.exchangeSetting ? c.exchangeSetting : ""));
        app::ConnectionSlots()[3].AutoConnectTime = QStringLiteral("ATDT5551234\r");
        start(c.model, [&](aksim::Scenario& s) {
            if (c.exchangeSetting)
                s.registers[128].value = c.exchangeSetting;
        });
        if (HasFatalFailure())
            return;
        // The settle wait starts once the unframed command has gone out.
        QStringList captionsDuringWait;
        QObject::connect(control.get(), &sondex::VQSondex::requestFinished, window.get(), [&](int command) {
            if (command == sondex::AKNone)
                captionsDuringWait << window->Caption();
        });
        identify();
        ASSERT_FALSE(window->DisplayFailed) << window->Caption().toStdString();
        // The command went out unframed before any request, and the first request followed
        // once the clock's second had changed five times.
        EXPECT_TRUE(sim->received().startsWith("ATDT5551234\r"));
        ASSERT_FALSE(sim->requests().isEmpty());
        EXPECT_GE(sim->requests().first().seconds, 4.0);
        EXPECT_EQ(receivedFrom(0), c.reads);
        EXPECT_EQ(window->Caption(), c.caption);
        EXPECT_EQ(window->controls().StatusBar1->currentMessage(), c.panel);
        EXPECT_EQ(main.statuses.value(main.statuses.size() - 1), "Connected");
        EXPECT_EQ(window->state().PrcHeaders.at(0, 3), c.filterColumn3);
        EXPECT_EQ(filterGrid().Rows(), c.filterRows);
        ASSERT_FALSE(captionsDuringWait.isEmpty());
        captionsDuringWait.removeDuplicates();
        if (c.waitCaption) {
            EXPECT_EQ(captionsDuringWait, QStringList{c.waitCaption});
        }
    }
}

// A channel count the instrument does not answer counts for nothing: twelve channel rows.
TEST_F(SamplersOnTheWire, The5130WithoutAChannelCountGetsTwelveChannelRows) {
    start("5130", [](aksim::Scenario& s) {
        aksim::Fault silent;
        silent.command = "AREG";
        silent.argument = "228";
        silent.noReply = true;
        silent.times = 1;
        s.faults << silent;
    });
    if (HasFatalFailure())
        return;
    control->setTimeOut(300);
    identify();
    EXPECT_FALSE(window->DisplayFailed);
    EXPECT_EQ(receivedFrom(0), (QStringList{"AREG 1", "AREG 2", "AREG 157", "AREG 228", "AREG 213"}));
    EXPECT_EQ(filterGrid().Rows(), 13);
}

// Layout registers answered "OK" with a text that is no number: the channel count cannot be
// compared with 4 and gives four channel rows; the group size counts as 1, each channel its
// own group. When the channel mode then asks for twelve channels on that grid, a save
// writes twelve channel lines, those of the rows the grid lacks empty.
TEST_F(SamplersOnTheWire, The5130LayoutRegistersAnsweredWithText) {
    open("5130", [](aksim::Scenario& s) {
        s.registers[228].value = "four";
        s.registers[213].value = "none";
    });
    if (HasFatalFailure())
        return;
    EXPECT_EQ(filterGrid().Rows(), 5);
    window->SSTab1()->setCurrentIndex(4);
    talvex::testing::settleWindows();

    const QString path = folder.filePath("channels.txt");
    dialogs.saveAnswers = {path};
    qsizetype before = mark();
    press("ID_FilterSave");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before), (QStringList{"AREG 157", "AREG 228", "AREG 213"}));
    EXPECT_EQ(cellsOf(filterGrid(), 1), (QList<QStringList>{{"1A", "1", "", "", ""},
                                                            {"1B", "2", "", "", ""},
                                                            {"1C", "3", "", "", ""},
                                                            {"1D", "4", "", "", ""}}));
    EXPECT_EQ(readFileBytes(path), "Filter List\r\n1,,,,\r\n2,,,,\r\n3,,,,\r\n4,,,,\r\n");

    sim->setRegisterValue(157, "1");
    sim->setRegisterValue(213, "4");
    dialogs.saveAnswers = {path};
    press("ID_FilterSave");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(filterGrid().Rows(), 5);
    EXPECT_EQ(readFileBytes(path),
              "Filter List\r\n1,,,,\r\n1,,,,\r\n1,,,,\r\n1,,,,\r\n" + QByteArray("\r\n").repeated(8));
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list saved "));
}

// The PRC file is the one whose version part is the firmware's text exactly; otherwise the
// greatest, with the mismatch message once per model in a run.
TEST_F(SamplersOnTheWire, PrcChoiceByTheFirmwaresExactTextAndOneMessagePerModel) {
    talvex::testing::putPrcFiles("VQ51301.020", {"VQ51301.040", "VQ51301.100"});
    for (const char* name : {"VQ51251.040", "VQ51251.100"})
        QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/VQ51251.110"),
                    platform::programFile(name));
    const struct {
        const char* model;
        const char* firmware;
        bool message;
        const char* panel;
    } cases[] = {
        {"5130", "1.040", false, "VQ51301.040"},
        {"5125", "1.050", true, "VQ51251.100"}, // another model's message does not count
        {"5130", "1.050", true, "VQ51301.100"},
        {"5130", "1.04", false, "VQ51301.100"}, // no match for 1.040, and the message was shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.firmware);
        boxes.clear();
        open(c.model, [&](aksim::Scenario& s) { s.registers[1].value = c.firmware; });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(boxes.shown().size(), c.message ? 1 : 0);
        if (c.message) {
            EXPECT_EQ(boxes.lastText(), "PRC file does not match current instrument!");
        }
        EXPECT_EQ(window->controls().StatusBar1->currentMessage(), c.panel);
        EXPECT_TRUE(window->Caption().contains(QStringLiteral("  Version %1  ").arg(c.firmware)))
            << window->Caption().toStdString();
    }
}

// Unattended, the 5130's identification reports go into blocks titled with the caption it
// was created with: it shows no other caption before it is identified.
TEST_F(SamplersOnTheWire, UnattendedReportsOfThe5130CarryItsDesignCaption) {
    const struct {
        const char* what;
        std::function<void(aksim::Scenario&)> vary;
        const char* line;
        bool failed;
    } cases[] = {
        {"no contact",
         [](aksim::Scenario& s) {
             aksim::Fault silent;
             silent.noReply = true;
             s.faults << silent;
         },
         "Unable to Communicate with Instrument", true},
        {"mismatch", [](aksim::Scenario& s) { s.registers[1].value = "1.050"; },
         "No PRC for Instrument Firmware Version", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(logPath());
        start("5130", c.vary);
        if (HasFatalFailure())
            return;
        control->setTimeOut(300);
        main.scheduled = true;
        identify();
        main.scheduled = false;
        EXPECT_EQ(window->DisplayFailed, c.failed);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(logWithoutTimes(), logBlock("AK Protocol Control Unit", {c.line}));
    }
}

// ID_All and ID_Start: each kind's store is selected, rewound and read ten records at a
// time until four reads in a row bring nothing; the grids hold the stores, the log a block
// per kind with the model's completion line. Unattended saves then write one file per kind
// with the firmware version in line 1, and each loads back as it was.
TEST_F(SamplersOnTheWire, DownloadAllKindsThenSaveAndLoadEachFile) {
    const struct {
        const char* model;
        int kindRegister;
        const char* completed;
        const char* serial;
        const char* lineOne;
    } cases[] = {
        {"5125", 31, "Download completed", "25077", "5125 1.110"},
        {"5130", 37, "Download Completed ", "26011", "5130 1.020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        QFile::remove(logPath());
        open(c.model);
        if (HasFatalFailure())
            return;
        const qsizetype before = mark();
        press("ID_Start");
        talvex::testing::settleWindows();
        QStringList expected;
        for (int k = 0; k < 3; ++k)
            expected << QStringLiteral("EREG %1 %2").arg(c.kindRegister).arg(k) << "SSTO B"
                     << repeated("ASTO 10", 8);
        EXPECT_EQ(receivedFrom(before), expected);
        QByteArray log;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(cellsOf(kindGrid(k), 1), rowsOf(stores[k])) << "kind " << k;
            log += logBlock(window->Caption(),
                            {QStringLiteral("Downloaded %1 records").arg(stores[k].size()), c.completed});
        }
        EXPECT_EQ(logWithoutTimes(), log);

        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        dialogs.shownCount = 0;
        main.scheduled = true;
        press("ID_Save");
        talvex::testing::settleWindows();
        main.scheduled = false;
        EXPECT_EQ(dialogs.shownCount, 0);
        const QString letters = "FIP";
        QStringList names;
        for (int k = 0; k < 3; ++k)
            names << QString(c.serial) + letters[k] + "1.TXT";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files, QDir::Name), names);
        for (int k = 0; k < 3; ++k) {
            const QString path = folder.filePath(names[k]);
            const QByteArray bytes = readFileBytes(path);
            EXPECT_TRUE(bytes.startsWith(QByteArray(c.lineOne) + ' ' + letters[k].toLatin1() + " D\r\n"))
                << bytes.left(40).toStdString();
            const QList<QStringList> saved = cellsOf(kindGrid(k));
            kindGrid(k).setRows(1);
            dialogs.openAnswers = {path};
            press("ID_Load");
            talvex::testing::settleWindows();
            EXPECT_EQ(cellsOf(kindGrid(k)), saved) << names[k].toStdString();
        }

        // The operator's save proposes the same names in the last folder saved to.
        QTemporaryDir operatorFolder;
        window->state().LastSaveFolder = operatorFolder.path();
        QStringList proposed;
        for (const QString& name : names)
            proposed << QDir(operatorFolder.path()).filePath(name);
        dialogs.startedIn.clear();
        dialogs.saveAnswers = proposed;
        press("ID_Save");
        talvex::testing::settleWindows();
        EXPECT_EQ(dialogs.startedIn, proposed);
        EXPECT_EQ(QDir(operatorFolder.path()).entryList(QDir::Files, QDir::Name), names);
    }
}

// One kind: an empty store is read four times, 25 records seven times; the 5125 stops at
// a store select only when it timed out, the 5130 at any select not answered "OK".
TEST_F(SamplersOnTheWire, StoreSizesAndStoreSelectsOfOneKind) {
    const auto withFilterRecords = [](int count) {
        return [count](aksim::Scenario& s) {
            s.stores[0].records = aksim::generateRecords({count, "{date},{time},{i},F{seq:4}"});
        };
    };
    for (const auto& [count, reads] : {std::pair{0, 4}, std::pair{25, 7}}) {
        SCOPED_TRACE(count);
        open("5125", withFilterRecords(count));
        if (HasFatalFailure())
            return;
        press("ID_FilterData");
        talvex::testing::settleWindows();
        const qsizetype before = mark();
        press("ID_Start");
        talvex::testing::settleWindows();
        EXPECT_EQ(receivedFrom(before), QStringList({"EREG 31 0", "SSTO B"}) + repeated("ASTO 10", reads));
        EXPECT_EQ(kindGrid(0).Rows(), 1 + count);
    }

    const struct {
        const char* model;
        bool timeOut; // else the select is refused ("SE")
        bool stops;
        const char* posted;
    } selects[] = {
        {"5125", true, true, "Communication Port has timed out"},
        {"5125", false, false, "Downloaded 32 records "},
        {"5130", false, true, "Communication Error "},
    };
    for (const auto& c : selects) {
        SCOPED_TRACE(std::string(c.model) + (c.timeOut ? " time out" : " SE"));
        open(c.model);
        if (HasFatalFailure())
            return;
        control->setTimeOut(300);
        press("ID_FilterData");
        talvex::testing::settleWindows();
        aksim::Fault fault;
        fault.command = "EREG";
        fault.times = 1;
        fault.noReply = c.timeOut;
        fault.syntaxError = !c.timeOut;
        sim->addFault(0, fault);
        const qsizetype before = mark();
        press("ID_Start");
        talvex::testing::settleWindows();
        const QStringList sent = receivedFrom(before);
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_TRUE(sent.first().startsWith("EREG"));
        EXPECT_EQ(sent.size() > 1, !c.stops) << sent.join(", ").toStdString();
        EXPECT_EQ(kindGrid(0).Rows(), c.stops ? 1 : 33);
        EXPECT_TRUE(window->messageList().value(0).startsWith(c.posted))
            << window->messageList().value(0).toStdString();
        EXPECT_TRUE(window->DownloadIdle);
    }
}

// ID_Abort while the store select waits ends the run without a block or a message; while a
// read waits, the kind keeps the rows that arrived and reports the abort. No later kind is
// selected either way.
TEST_F(SamplersOnTheWire, AbortDuringTheSelectOrTheReads) {
    const struct {
        const char* model;
        int abortedRequest; // counted from the run's first request, which is the select
    } cases[] = {{"5125", 1}, {"5130", 1}, {"5125", 4}, {"5130", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " request " + std::to_string(c.abortedRequest));
        QFile::remove(logPath());
        open(c.model);
        if (HasFatalFailure())
            return;
        const int first = int(mark()) + 1;
        aksim::Fault slow;
        slow.delayMs = 500;
        sim->addFault(first + c.abortedRequest - 1, slow);
        // The press arrives while the control waits for that request's reply.
        QPointer<InstrumentWindow> target(window.get());
        sim->setRequestObserver(
            [target, number = first + c.abortedRequest - 1](const aksim::LoggedRequest& r) {
                if (r.number == number)
                    QMetaObject::invokeMethod(
                        qApp, [target] { target && target->pressTool(QStringLiteral("ID_Abort")); },
                        Qt::QueuedConnection);
            });
        press("ID_Start");
        talvex::testing::settleWindows();
        sim->setRequestObserver({});
        EXPECT_TRUE(window->DownloadIdle);
        const QStringList sent = receivedFrom(first - 1);
        EXPECT_EQ(sent.filter(QRegularExpression("^EREG")).size(), 1) << sent.join(", ").toStdString();
        if (c.abortedRequest == 1) {
            EXPECT_EQ(sent.size(), 1) << sent.join(", ").toStdString();
            EXPECT_TRUE(logWithoutTimes().isEmpty()) << logWithoutTimes().toStdString();
            EXPECT_EQ(kindGrid(0).Rows(), 1);
            continue;
        }
        const int rows = kindGrid(0).Rows() - 1;
        EXPECT_GE(rows, 10);
        EXPECT_EQ(cellsOf(kindGrid(0), 1), rowsOf(stores[0].mid(0, rows)));
        EXPECT_TRUE(window->messageList().value(0).startsWith("Download Aborted By User"));
        EXPECT_EQ(logWithoutTimes(),
                  logBlock(window->Caption(),
                           {QStringLiteral("Downloaded %1 records").arg(rows), "Download aborted by user"}));
    }
}

// The 5125's filter list with the second bank on: 112 reads; an edited Filt ID and a blank
// flag chosen for position 3 (copied to position 19) reach the instrument's registers; a
// save of the first bank writes 17 lines that load back as they were.
TEST_F(SamplersOnTheWire, SequentialFilterListThroughItsEditorsAndTools) {
    open("5125");
    if (HasFatalFailure())
        return;
    window->SSTab1()->setCurrentIndex(4);
    talvex::testing::settleWindows();
    press("ID_16/32");
    talvex::testing::settleWindows();
    qsizetype before = mark();
    press("ID_FilterRetrieve");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before), areg(187, 218) + areg(219, 250) + areg(251, 282) + areg(283, 298));
    EXPECT_EQ(filterGrid().TextMatrix(30, 2), "0001230");
    EXPECT_EQ(filterGrid().TextMatrix(16, 4), "Yes"); // register 298
    EXPECT_EQ(filterGrid().TextMatrix(32, 4), "Yes");
    window->ATB1()->tool(QStringLiteral("ID_16/32"))->setState(0);

    typeInto(3, 2, "12");
    EXPECT_EQ(filterGrid().TextMatrix(3, 2), "0000012");
    filterGrid().setRow(3);
    filterGrid().setCol(4);
    Q_EMIT filterGrid().Click();
    QComboBox* combo = window->controls().Combo1;
    ASSERT_TRUE(combo->isVisible());
    combo->setCurrentIndex(combo->findText("Yes"));
    talvex::testing::settleWindows();
    Q_EMIT combo->activated(combo->currentIndex());
    EXPECT_EQ(filterGrid().TextMatrix(3, 4), "Yes");
    EXPECT_EQ(filterGrid().TextMatrix(19, 4), "Yes");

    before = mark();
    press("ID_FilterSend");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before).size(), 64);
    EXPECT_EQ(sim->registerValue(221), "0000012");
    EXPECT_EQ(sim->registerValue(285), "1");
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list sent "));

    const QString path = folder.filePath("list.txt");
    dialogs.saveAnswers = {path};
    dialogs.startedIn.clear();
    press("ID_FilterSave");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(dialogs.startedIn, QStringList{QString()}); // no name proposed
    const QByteArray saved = readFileBytes(path);
    EXPECT_EQ(saved.count("\r\n"), 17);
    EXPECT_TRUE(saved.startsWith("Filter List\r\nA,0001201,000301,No,\r\n")) << saved.left(60).toStdString();
    expectLoadsBack(path, 16);
}

// The 5130: the Filter List tab reads the group size and channel count; a read of its four
// channels asks 15 registers and labels and groups them; a Flow typed "16" goes out as
// "16.0"; a save writes 5 lines that load back.
TEST_F(SamplersOnTheWire, SpeciationFilterListOnItsFourChannels) {
    open("5130");
    if (HasFatalFailure())
        return;
    qsizetype before = mark();
    window->SSTab1()->setCurrentIndex(4);
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedFrom(before), (QStringList{"AREG 213", "AREG 228"}));
    before = mark();
    window->SSTab1()->setCurrentIndex(1);
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedFrom(before), QStringList());
    window->SSTab1()->setCurrentIndex(4);
    talvex::testing::settleWindows();

    before = mark();
    press("ID_FilterRetrieve");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before), QStringList({"AREG 157", "AREG 228", "AREG 213"}) + areg(177, 180) +
                                        areg(189, 192) + areg(201, 204));
    EXPECT_EQ(cellsOf(filterGrid(), 1), (QList<QStringList>{{"1A", "1", "A", "0004401", "6.8"},
                                                            {"1B", "2", "B", "0004402", "6.9"},
                                                            {"1C", "3", "C", "0004403", "6.7"},
                                                            {"1D", "4", "D", "0004404", "6.8"}}));

    typeInto(2, 4, "16");
    EXPECT_EQ(filterGrid().TextMatrix(2, 4), "16.0");
    before = mark();
    press("ID_FilterSend");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before).size(), 3 + 12);
    EXPECT_EQ(sim->registerValue(202), "16.0");
    EXPECT_EQ(sim->registerValue(178), "2");
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list sent "));
    // A refused write is tried again within the pass's budget.
    aksim::Fault refuse;
    refuse.command = "EREG";
    refuse.argument = "178";
    refuse.syntaxError = true;
    refuse.times = 1;
    sim->addFault(0, refuse);
    before = mark();
    press("ID_FilterSend");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before).filter(QRegularExpression("^EREG 178 ")).size(), 2);
    EXPECT_EQ(receivedFrom(before).size(), 3 + 12 + 1);
    EXPECT_TRUE(window->messageList().value(0).startsWith("Filter list sent "));

    const QString path = folder.filePath("channels.txt");
    dialogs.saveAnswers = {path};
    dialogs.startedIn.clear();
    press("ID_FilterSave");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(dialogs.startedIn, QStringList{QString()}); // no name proposed
    EXPECT_EQ(
        readFileBytes(path),
        "Filter List\r\n1,A,0004401,6.8,\r\n2,B,0004402,16.0,\r\n3,C,0004403,6.7,\r\n4,D,0004404,6.8,\r\n");
    expectLoadsBack(path, 4);
}

// The 5130's Filter List tab reads its two layout registers as the window's job; the
// instrument is slow with the first. A read of the list pressed meanwhile waits its turn and
// then runs in full: no request is started inside another one's wait.
TEST_F(SamplersOnTheWire, AFilterListReadPressedDuringTheTabsReadsWaitsItsTurn) {
    open("5130", [](aksim::Scenario& s) {
        aksim::Fault slow;
        slow.command = "AREG";
        slow.argument = "213";
        slow.delayMs = 300;
        slow.times = 1;
        s.faults << slow;
    });
    if (HasFatalFailure())
        return;
    NestedWaits waits;
    waits.watch(window->VQSondex1());
    const qsizetype before = mark();
    window->SSTab1()->setCurrentIndex(4);
    ASSERT_TRUE(talvex::testing::waitUntil([&] { return mark() > before; }, 30000));
    press("ID_FilterRetrieve");
    EXPECT_TRUE(talvex::testing::waitForToolWork(*window));
    EXPECT_EQ(receivedFrom(before),
              QStringList({"AREG 213", "AREG 228", "AREG 157", "AREG 228", "AREG 213"}) + areg(177, 180) +
                  areg(189, 192) + areg(201, 204));
    EXPECT_EQ(waits.startsInNestedWaits(), 0);
    EXPECT_EQ(cellsOf(filterGrid(), 1).value(3), (QStringList{"1D", "4", "D", "0004404", "6.8"}));
}

// A register update whose first read is answered after its time-out, while the next read
// would still wait for its own reply: the late reply is never shown as the next register's
// value (the line is let fall quiet first, and a reply naming another register is not taken).
TEST_F(SamplersOnTheWire, ALateRegisterReplyIsNeverShownAsTheNextRegistersValue) {
    open("5125");
    if (HasFatalFailure())
        return;
    control->setTimeOut(1000);
    for (const auto& [argument, delay] : {std::pair{"1", 1200}, std::pair{"2", 500}}) {
        aksim::Fault late;
        late.command = "AREG";
        late.argument = argument;
        late.delayMs = delay;
        late.times = 1;
        sim->addFault(0, late);
    }
    window->selectTab(TabControl::Main, 1);
    talvex::testing::settleWindows();
    platform::RecordGrid& registers = *window->Grid1();
    for (int r = 1; r <= 4; ++r)
        registers.setTextMatrix(r, 2, QString());
    for (int i = 0; i < 4; ++i)
        window->List1()->setSelected(i, true);
    ShowTickedRegisters(registers, *window->List1());
    const qsizetype before = mark();
    press("ID_UpdateRegisters");
    talvex::testing::settleWindows();
    EXPECT_EQ(receivedFrom(before), (QStringList{"AREG 1", "AREG 2", "AREG 3", "AREG 4"}));
    EXPECT_EQ(registers.TextMatrix(1, 2), QString()); // its reply came too late: not shown
    EXPECT_EQ(registers.TextMatrix(2, 2), "25077");
    EXPECT_EQ(registers.TextMatrix(3, 2), "1");
    EXPECT_EQ(registers.TextMatrix(4, 2), "0");
}

// The " Storage Pointers" sub-tab reads the record at each kind's pointer (9 requests); a
// storage tool with ID_All moves, reads and moves again on every kind (12).
TEST_F(SamplersOnTheWire, StoragePointersOfEveryKind) {
    for (const auto& [model, prc] : {std::pair{"5125", 31}, std::pair{"5130", 37}}) {
        SCOPED_TRACE(model);
        open(model);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(window->SSTab2()->tabText(4), " Storage Pointers");
        qsizetype before = mark();
        window->SSTab2()->setCurrentIndex(4);
        talvex::testing::settleWindows();
        QStringList expected;
        for (int k = 0; k < 3; ++k)
            expected << QStringLiteral("EREG %1 %2").arg(prc).arg(k) << "ASTO 1"
                     << "SSTO -1";
        EXPECT_EQ(receivedFrom(before), expected);

        before = mark();
        press("ID_MoveLast");
        talvex::testing::settleWindows();
        expected.clear();
        for (int k = 0; k < 3; ++k)
            expected << QStringLiteral("EREG %1 %2").arg(prc).arg(k) << "SSTO E"
                     << "ASTO 1"
                     << "SSTO E";
        EXPECT_EQ(receivedFrom(before), expected);
    }
}

// An older 5125 data file (no names line) read on a dichotomous window takes its column
// names from the dichotomous section of the PRC file it names.
TEST_F(SamplersOnTheWire, AnOlderFileOnADichotomousWindowTakesTheDichotomousNames) {
    open("5125", [](aksim::Scenario& s) { s.registers[128].value = "3"; });
    if (HasFatalFailure())
        return;
    const QString path = folder.filePath("older.txt");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("5125 1.110 F\r\n01/05/2026,00:00:00,1,0001201,0002201\r\n");
    file.close();
    window->state().PrcHeaders.set(0, 3, QStringLiteral("stale"));
    dialogs.openAnswers = {path};
    press("ID_Load");
    talvex::testing::settleWindows();
    EXPECT_EQ(kindGrid(0).Rows(), 2);
    EXPECT_EQ(kindGrid(0).TextMatrix(0, 3), "FineFilterID");
    EXPECT_EQ(kindGrid(0).TextMatrix(0, 4), "CoarseFilterID");
}

} // namespace
