// Where each instrument's stores were left, kept beyond a window and the program's run: the
// text a kind's cursor is kept as and its parse, the book's table in a real settings database
// (kept, forgotten, read back after the program started again, damaged), and a window's
// cursors kept on its shelf in the book.
#include "windows/framework/download/storebook.h"

#include "platform/clock.h"
#include "platform/db/recordset.h"
#include "platform/text.h"
#include "support/programstorebook.h"
#include "support/waituntil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>

using namespace talvex;
using namespace talvex::windows;
using Span = StoreCursor::Span;

namespace {

StoreCursor cursorOf(std::optional<Span> pointer, std::optional<qint64> count,
                     std::optional<QStringList> tail) {
    StoreCursor cursor;
    cursor.pointer = pointer;
    cursor.count = count;
    cursor.tail = tail;
    return cursor;
}

// Records as the line decodes them: Windows-1252 codes, separators, quotes, a control code.
const QStringList kRecords{QStringLiteral("\"01/05/2026\",00:00:00,1.5"),
                           platform::fromAnsi("Gr\xfc\xdf,\x80,\x01"), QStringLiteral("lone")};

// Every byte from 0x80 to 0x9F as the line decodes it (the euro sign, dashes, quotes ...).
QString highCodes() {
    QByteArray bytes;
    for (int code = 0x80; code <= 0x9F; ++code)
        bytes += char(code);
    return platform::fromAnsi(bytes);
}

// A cursor kept without a filing note, and read back.
QByteArray cursorText(const StoreCursor& cursor) {
    return keptStateText(KeptState{cursor, std::nullopt});
}
std::optional<StoreCursor> cursorIn(const QByteArray& text) {
    const std::optional<KeptState> state = parseKeptState(text);
    if (!state)
        return std::nullopt;
    return state->cursor;
}

const QString kDamagedNotice =
    QStringLiteral("The kept storage pointer could not be read: press Start to download again ");
const QString kNotKeptNotice =
    QStringLiteral("The storage pointer could not be kept for the next download: press Start next time ");
// Where what the database refused goes: the file beside it.
const QString kLockedNotice =
    QStringLiteral("The settings database is locked by another program: storage "
                   "pointers are kept in VQdb.mdb-pending beside it until it is free ");

TEST(StoreCursorText, WhatIsKeptReadsBackTheSame) {
    const QList<StoreCursor> cursors = {
        StoreCursor(),
        cursorOf(Span{-11, 9}, std::nullopt, kRecords),
        cursorOf(std::nullopt, std::nullopt, QStringList()),
        cursorOf(Span{0, 0}, 2500, kRecords),
        cursorOf(Span{3, 3}, 0, QStringList()),
        cursorOf(Span{0, 10}, std::nullopt, QStringList(StoreCursor::kKeptRecords, QStringLiteral("a,1"))),
        cursorOf(Span{0, 0}, 3,
                 QStringList{QStringLiteral("1.5,") + highCodes() + QStringLiteral(",x"), "b", "c"}),
    };
    for (const StoreCursor& cursor : cursors) {
        const QByteArray text = cursorText(cursor);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(cursorIn(text), cursor);
    }
}

// A text that is not what the program writes is no cursor: damaged, cut off, out of range,
// or holding what a kind never keeps.
TEST(StoreCursorText, AnythingElseIsNoCursor) {
    const QByteArray tooLong =
        "{\"pointer\":[0,0],\"records\":[\"" + QByteArray(kStoreStateMaxBytes, 'a') + "\"]}";
    const QList<QByteArray> texts = {
        "",
        "not json",
        "{\"pointer\":[0,0],\"records\":[\"a\"",
        "[0,0]",
        "{}",
        "{\"pointer\":[0,0],\"color\":1}",
        "{\"pointer\":[0]}",
        "{\"pointer\":[0,1,2]}",
        "{\"pointer\":[\"0\",\"1\"]}",
        "{\"pointer\":[5,4]}",
        "{\"pointer\":[0.5,1]}",
        "{\"pointer\":[-1e300,0]}",
        "{\"pointer\":[0,0],\"count\":-1,\"records\":[]}",
        "{\"pointer\":[0,0],\"count\":2.5,\"records\":[\"a\",\"b\"]}",
        "{\"pointer\":[0,0],\"count\":3}",
        "{\"pointer\":[0,0],\"count\":3,\"records\":[]}",
        "{\"pointer\":[0,0],\"count\":1,\"records\":[\"a\",\"b\"]}",
        "{\"pointer\":[0,0],\"records\":[1]}",
        "{\"pointer\":[0,0],\"records\":\"a\"}",
        "{\"pointer\":[0,0],\"records\":[\"\\u0100\"]}",
        // A code the line never decodes a byte to.
        "{\"pointer\":[0,0],\"records\":[\"\\u0080\"]}",
        "{\"pointer\":[0,0],\"records\":[" + QByteArray("\"a\",").repeated(StoreCursor::kKeptRecords) +
            "\"a\"]}",
        tooLong,
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(80).toStdString());
        EXPECT_FALSE(cursorIn(text));
    }
}

// Records of any length may arrive; the oldest give way so that the text still reads back, and
// a count goes with the last record that could check it.
TEST(StoreCursorText, RecordsTooLongToKeepGiveWayOldestFirst) {
    const QString big(kStoreStateMaxBytes / 3, QLatin1Char('x'));
    const StoreCursor cursor = cursorOf(Span{0, 0}, 40, QStringList{big + "1", big + "2", big + "3", "last"});
    const std::optional<StoreCursor> kept = cursorIn(cursorText(cursor));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tail, (QStringList{big + "2", big + "3", "last"}));
    EXPECT_EQ(kept->count, 40);

    const StoreCursor huge =
        cursorOf(Span{0, 0}, 40, QStringList{QString(kStoreStateMaxBytes, QLatin1Char('x'))});
    const std::optional<StoreCursor> none = cursorIn(cursorText(huge));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->tail, QStringList());
    EXPECT_FALSE(none->count);
}

// A kept state is a cursor and, while a data file is put in place, the file and where the kind
// stands once it is there; anything else in its note is no state.
TEST(StoreCursorText, AFilingNoteReadsBackTheSame) {
    const StoreCursor filed = cursorOf(Span{26, 26}, 40, kRecords);
    const StoreCursor received =
        cursorOf(Span{0, 0}, 66, QStringList(StoreCursor::kKeptRecords, highCodes()));
    const KeptState state{filed, FilingNote{"/data/12345F7.TXT", 1234, QByteArray(40, 'a'), received}};
    EXPECT_EQ(parseKeptState(keptStateText(state)), state);
    EXPECT_EQ(parseKeptState(cursorText(filed)), (KeptState{filed, std::nullopt}));

    const QByteArray good = keptStateText(state);
    const QList<QPair<QByteArray, QByteArray>> damages = {
        {"\"bytes\":1234", "\"bytes\":-1"},
        {"\"bytes\":1234", "\"bytes\":1.5"},
        {"\"file\":\"/data/12345F7.TXT\"", "\"file\":\"\""},
        {QByteArray(40, 'a'), QByteArray(39, 'a')},
        {QByteArray(40, 'a'), QByteArray(39, 'a') + "G"},
        {"\"received\":{", "\"received\":{\"color\":1,"},
        {"\"received\":{", "\"other\":1,\"received\":{"},
    };
    for (const auto& [from, to] : damages) {
        QByteArray text = good;
        text.replace(from, to);
        SCOPED_TRACE(text.left(200).toStdString());
        ASSERT_NE(text, good);
        EXPECT_FALSE(parseKeptState(text));
    }
}

// The book in a settings database of the program's own, as the program opens it.
class StoreBookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.created()); }
    void startProgram() {
        program.start();
        book = &program.book();
    }
    // Written and on disk (or refused): the notices of the failures it met.
    QStringList keep(const QString& model, const QString& instrument, const QString& connection, int key,
                     const StoreCursor& cursor) {
        kept(book->write(model, instrument, connection, key, KeptState{cursor, std::nullopt}));
        return book->takeNotices();
    }
    void kept(StoreBook::Ticket ticket) {
        bool done = false;
        book->whenKept(ticket, [&done] { done = true; });
        EXPECT_TRUE(talvex::testing::waitUntil([&done] { return done; }, 60000));
    }
    // Everything written so far has reached the disk, or failed to.
    void settle() {
        book->writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
    }
    void damageRow(const QString& state) {
        program.database().Execute(QStringLiteral(R"(UPDATE "StoreState" SET "State" = ?)"), {state});
    }
    int rowsOnDisk() {
        return program.database()
            .OpenQuery(QStringLiteral(R"(SELECT count(*) AS n FROM "StoreState")"))
            ->value(QStringLiteral("n"))
            .toInt();
    }

    talvex::testing::ProgramStoreBook program;
    StoreBook* book = &program.book();
};

// A window of the 6630 with serial 2 on the connection K2: what it is told, in `told`.
ShelfOwner instrument2OnK2(QStringList& told) {
    return ShelfOwner{"6630", [] { return QStringLiteral("2"); }, [] { return QStringLiteral("K2"); },
                      [&told](const QString& notice) { told << notice; }};
}

// Another program holding the settings database: it takes the write lock and keeps it.
class LockedDatabase {
public:
    // IMMEDIATE keeps writes out; EXCLUSIVE reads too.
    explicit LockedDatabase(const QString& path, const QString& begin = QStringLiteral("BEGIN IMMEDIATE"))
        : m_db(platform::OpenDatabase(path)) {
        m_db.Execute(begin);
    }
    ~LockedDatabase() { release(); }
    // The state kept on disk for a kind, as another program reads it.
    static QByteArray rowOf(const QString& path, const QString& model, const QString& instrument, int key) {
        platform::Database db = platform::OpenDatabase(path);
        const auto row = db.OpenQuery(QStringLiteral(R"(SELECT "State" FROM "StoreState" WHERE "Model" = ? )"
                                                     R"(AND "Instrument" = ? AND "Kind" = ?)"),
                                      {model, instrument, key});
        return row->Eof() ? QByteArray() : row->value(QStringLiteral("State")).toString().toUtf8();
    }
    void release() {
        if (m_db.isOpen())
            m_db.Close();
    }

private:
    platform::Database m_db;
};

TEST_F(StoreBookTest, KeepsEachKindOfEachInstrumentAcrossARestart) {
    const StoreCursor filter = cursorOf(Span{0, 10}, std::nullopt, kRecords);
    const StoreCursor input = cursorOf(Span{0, 0}, 12, kRecords);
    EXPECT_TRUE(keep("5125", "serial 123", "K1", 0, filter).isEmpty());
    EXPECT_TRUE(keep("5125", "serial 123", "K1", 2, input).isEmpty());
    EXPECT_TRUE(keep("5125", "serial 456", "K2", 0, input).isEmpty());

    startProgram();
    const StoreBook::Entry entry = book->read("5125", "serial 123", 0);
    EXPECT_EQ(entry.found, StoreBook::Found::Kept);
    EXPECT_EQ(entry.cursor, filter);
    EXPECT_FALSE(entry.notice);
    EXPECT_EQ(book->read("5125", "serial 123", 2).cursor, input);
    EXPECT_EQ(book->read("5125", "serial 456", 0).cursor, input);
    // Nothing kept: where a new window stands.
    const StoreBook::Entry none = book->read("5125", "serial 123", 1);
    EXPECT_EQ(none.found, StoreBook::Found::Nothing);
    EXPECT_EQ(none.cursor, StoreCursor());
    EXPECT_EQ(book->read("6630", "serial 123", 0).found, StoreBook::Found::Nothing);

    // The storage tools forget the kinds they moved, or every kind of a one-store instrument,
    // at once for the program and on disk for its next run.
    kept(book->forget("5125", "serial 123", QList<int>{2}));
    EXPECT_EQ(book->read("5125", "serial 123", 2).found, StoreBook::Found::Nothing);
    EXPECT_EQ(book->read("5125", "serial 123", 0).found, StoreBook::Found::Kept);
    const StoreBook::Ticket all = book->forget("5125", "serial 123", std::nullopt);
    EXPECT_EQ(book->read("5125", "serial 123", 0).found, StoreBook::Found::Nothing);
    kept(all);
    EXPECT_TRUE(book->takeNotices().isEmpty());
    startProgram();
    EXPECT_EQ(book->read("5125", "serial 123", 0).found, StoreBook::Found::Nothing);
    EXPECT_EQ(book->read("5125", "serial 456", 0).found, StoreBook::Found::Kept);
}

// An instrument is its serial number; without one read, the instrument last kept through the
// connection; without that, the connection.
TEST_F(StoreBookTest, AnInstrumentIsItsSerialElseWhatItsConnectionReached) {
    EXPECT_EQ(bookInstrument(*book, "5110", "", "K7"), "connection K7");
    EXPECT_FALSE(bookInstrument(*book, "5110", "", ""));
    book->write("5125", "serial 123", "K1", 0, KeptState{});
    book->write("5125", "serial 456", "K1", 1, KeptState{});
    EXPECT_EQ(bookInstrument(*book, "5125", "789", "K1"), "serial 789");
    EXPECT_EQ(bookInstrument(*book, "5125", "", "K1"), "serial 456");
    book->write("5125", "serial 123", "K1", 0, KeptState{});
    EXPECT_EQ(bookInstrument(*book, "5125", "", "K1"), "serial 123");
    EXPECT_EQ(bookInstrument(*book, "6630", "", "K1"), "connection K1");
    // The same from the disk, after the program started again.
    startProgram();
    EXPECT_EQ(bookInstrument(*book, "5125", "", "K1"), "serial 123");
}

// A row that does not read back is reported once and is not known from then on, also after
// the program started again; it never stops a read.
TEST_F(StoreBookTest, ADamagedRowIsToldOnceAndNotKnownFromThenOn) {
    const StoreCursor notKnown = cursorOf(std::nullopt, std::nullopt, QStringList());
    for (const QString& damage :
         {QStringLiteral("{\"pointer\":[0,"), QStringLiteral("garbage"), QStringLiteral("")}) {
        SCOPED_TRACE(damage.toStdString());
        keep("5125", "serial 123", "K1", 0, cursorOf(Span{0, 0}, 12, kRecords));
        damageRow(damage);
        const StoreBook::Entry first = book->read("5125", "serial 123", 0);
        EXPECT_EQ(first.found, StoreBook::Found::Damaged);
        EXPECT_EQ(first.cursor, notKnown);
        EXPECT_EQ(first.notice, kDamagedNotice);
        const StoreBook::Entry again = book->read("5125", "serial 123", 0);
        EXPECT_EQ(again.cursor, notKnown);
        EXPECT_FALSE(again.notice);
        startProgram();
        EXPECT_EQ(book->read("5125", "serial 123", 0).cursor, notKnown);
        EXPECT_FALSE(book->read("5125", "serial 123", 0).notice);
    }
}

// A table that cannot be read (another layout under the name) is told once; every kind is not
// known, and what cannot be kept is told once too.
TEST_F(StoreBookTest, ATableThatCannotBeReadIsToldOnce) {
    program.database().Execute(QStringLiteral(R"(CREATE TABLE "StoreState" ("Other" TEXT))"));
    startProgram();
    const StoreBook::Entry first = book->read("5125", "serial 123", 0);
    EXPECT_EQ(first.found, StoreBook::Found::Damaged);
    EXPECT_FALSE(first.cursor.pointer);
    EXPECT_TRUE(first.notice);
    EXPECT_FALSE(book->read("5125", "serial 123", 1).notice);
    EXPECT_FALSE(book->read("3310", "serial 9", 0).notice);
    book->write("5125", "serial 123", "K1", 0, KeptState{});
    EXPECT_EQ(book->takeNotices(), QStringList{kNotKeptNotice});
    book->write("5125", "serial 123", "K1", 1, KeptState{});
    book->forget("5125", "serial 123", std::nullopt);
    EXPECT_TRUE(book->takeNotices().isEmpty());
}

// Where the settings database fails, the book never goes back to something older than what
// the program learned, and every failure is told once: a record holding any code the line
// decodes, a database another program keeps locked (with and without the book's table), a
// damaged row read under that lock, and a table that lost its key.
TEST_F(StoreBookTest, WhatTheProgramLearnedRulesWhereTheDatabaseFails) {
    const StoreCursor before = cursorOf(Span{0, 0}, 3, QStringList{"a", "b", "c"});
    const StoreCursor learned = cursorOf(Span{0, 10}, 10, QStringList{"h,1", "h,2"});
    const StoreCursor later = cursorOf(Span{0, 0}, 13, QStringList{"h,2", "h,3"});
    const StoreCursor notKnown = cursorOf(std::nullopt, std::nullopt, QStringList());
    SCOPED_TRACE("a record decoded from the bytes 0x80 to 0x9F");
    {
        const StoreCursor high =
            cursorOf(Span{0, 0}, 2, QStringList{QStringLiteral("1.5,") + highCodes() + ",x", "b"});
        EXPECT_TRUE(keep("5125", "serial 1", "K1", 0, high).isEmpty());
        startProgram();
        const StoreBook::Entry entry = book->read("5125", "serial 1", 0);
        EXPECT_EQ(entry.found, StoreBook::Found::Kept);
        EXPECT_EQ(entry.cursor, high);
        EXPECT_FALSE(entry.notice);
    }

    for (const bool table : {true, false}) {
        SCOPED_TRACE(table ? "locked by another program" : "locked, and no table yet");
        if (table)
            EXPECT_TRUE(keep("6630", "serial 2", "K2", 1, before).isEmpty());
        else
            program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
        startProgram();
        platform::FakeClock clock;
        platform::ClockSeam::Override useClock(clock);
        QStringList told;
        const ShelfOwner owner = instrument2OnK2(told);
        StoreCursors window;
        window.setShelf(bookShelf(owner));
        LockedDatabase locked(program.path());
        // The window keeps, reads and keeps again: its own state rules.
        window.insert(1, learned);
        settle();
        EXPECT_EQ(window.value(1), learned);
        EXPECT_EQ(window.value(1, StoreCursors::Rule::Unattended), learned);
        // Another window of the program reads the same.
        StoreCursors other;
        other.setShelf(bookShelf(owner));
        EXPECT_EQ(other.value(1), learned);
        window.insert(1, later);
        settle();
        EXPECT_EQ(window.value(1), later);
        EXPECT_EQ(told, QStringList{kLockedNotice});
        // Told once to each window that keeps state while the lock lasts.
        other.insert(0, before);
        settle();
        EXPECT_EQ(told, (QStringList{kLockedNotice, kLockedNotice}));
        // The program started again while the lock is still held (a power cut, the database
        // browser left open): what it learned is there, from the rows the database refused.
        startProgram();
        settle();
        EXPECT_EQ(book->read("6630", "serial 2", 1).cursor, later);
        EXPECT_EQ(window.value(1), later);
        window.insert(2, learned);
        settle();
        // Once the lock is let go, what was refused reaches the disk at the next try, also
        // when nothing new is written.
        locked.release();
        clock.advanceMs(60 * 1000);
        QCoreApplication::processEvents();
        settle();
        EXPECT_EQ(LockedDatabase::rowOf(program.path(), "6630", "serial 2", 1), cursorText(later));
        EXPECT_FALSE(QFileInfo::exists(program.path() + "-pending"));
        EXPECT_EQ(told, (QStringList{kLockedNotice, kLockedNotice, kLockedNotice})) << "once in each run";
        EXPECT_EQ(LockedDatabase::rowOf(program.path(), "6630", "serial 2", 0), cursorText(before));
    }

    SCOPED_TRACE("a damaged row read under the lock, then a write that fails");
    {
        EXPECT_TRUE(keep("5130", "serial 3", "K3", 0, before).isEmpty());
        damageRow(QStringLiteral("garbage"));
        startProgram();
        LockedDatabase locked(program.path());
        const StoreBook::Entry damaged = book->read("5130", "serial 3", 0);
        EXPECT_EQ(damaged.found, StoreBook::Found::Damaged);
        EXPECT_EQ(damaged.notice, kDamagedNotice);
        EXPECT_EQ(keep("5130", "serial 3", "K3", 1, learned), QStringList{kLockedNotice});
        EXPECT_TRUE(keep("5130", "serial 3", "K3", 2, learned).isEmpty());
        EXPECT_EQ(book->read("5130", "serial 3", 1).cursor, learned);
        EXPECT_EQ(book->read("5130", "serial 3", 0).cursor, notKnown);
    }

    SCOPED_TRACE("a table with the book's columns but without its key");
    {
        startProgram();
        program.database().Execute(QStringLiteral(R"(DROP TABLE IF EXISTS "StoreState")"));
        program.database().Execute(
            QStringLiteral(R"(CREATE TABLE "StoreState" ("Model" TEXT NOT NULL, "Instrument" TEXT NOT NULL, )"
                           R"("Kind" INTEGER NOT NULL, "Connection" TEXT NOT NULL, "State" TEXT NOT NULL))"));
        startProgram();
        const StoreBook::Entry first = book->read("5125", "serial 4", 0);
        EXPECT_EQ(first.found, StoreBook::Found::Damaged);
        EXPECT_EQ(first.notice, kDamagedNotice);
        EXPECT_EQ(keep("5125", "serial 4", "K4", 0, cursorOf(Span{0, 0}, 1, QStringList{"a"})),
                  QStringList{kNotKeptNotice});
        EXPECT_TRUE(
            keep("5125", "serial 4", "K4", 0, cursorOf(Span{0, 0}, 2, QStringList{"a", "b"})).isEmpty());
        settle();
        EXPECT_EQ(rowsOnDisk(), 0);
        startProgram();
        EXPECT_EQ(book->read("5125", "serial 4", 0).cursor, notKnown);
    }
}

// A forget the locked database refused never erases what was learned after it: not a write on
// disk at once once the lock is let go, not one queued behind the forget that the database took
// first, and not after the program started again.
TEST_F(StoreBookTest, ARefusedForgetNeverErasesWhatWasLearnedAfterIt) {
    const StoreCursor old = cursorOf(Span{0, 0}, 3, QStringList{"a", "b", "c"});
    const StoreCursor later = cursorOf(Span{0, 0}, 5, QStringList{"d", "e"});
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "a write queued behind the forget" : "a write on disk at once after it");
        startProgram();
        EXPECT_TRUE(keep("5125", "serial 7", "K7", 0, old).isEmpty());
        EXPECT_TRUE(keep("5125", "serial 7", "K7", 1, old).isEmpty());
        auto locked = std::make_unique<LockedDatabase>(program.path());
        if (queued) {
            // The write is queued while the forget's transaction waits to begin; the lock is let
            // go between the two.
            std::mutex mutex;
            std::condition_variable opened;
            bool open = false;
            std::atomic<int> transactions = 0;
            book->writer().setObserver([&](platform::DatabaseWriter::Moment moment, int) {
                using Moment = platform::DatabaseWriter::Moment;
                if (moment == Moment::BeforeTransaction && ++transactions == 1) {
                    std::unique_lock lock(mutex);
                    opened.wait(lock, [&] { return open; });
                }
                if (moment == Moment::AfterTransaction && transactions == 1)
                    QMetaObject::invokeMethod(
                        qApp, [&locked] { locked.reset(); }, Qt::BlockingQueuedConnection);
            });
            const StoreBook::Ticket forgotten = book->forget("5125", "serial 7", std::nullopt);
            ASSERT_TRUE(talvex::testing::waitUntil([&] { return transactions == 1; }, 60000));
            const StoreBook::Ticket written =
                book->write("5125", "serial 7", "K7", 1, KeptState{later, std::nullopt});
            {
                std::lock_guard lock(mutex);
                open = true;
            }
            opened.notify_all();
            kept(written);
            kept(forgotten);
            book->writer().setObserver({});
            EXPECT_FALSE(locked);
        } else {
            kept(book->forget("5125", "serial 7", std::nullopt));
            locked.reset();
            EXPECT_TRUE(book->writeNow("5125", "serial 7", "K7", 1, KeptState{later, std::nullopt}));
        }
        settle();
        EXPECT_EQ(book->read("5125", "serial 7", 0).found, StoreBook::Found::Nothing);
        EXPECT_EQ(book->read("5125", "serial 7", 1).cursor, later);
        startProgram();
        EXPECT_EQ(book->read("5125", "serial 7", 0).found, StoreBook::Found::Nothing);
        EXPECT_EQ(book->read("5125", "serial 7", 1).cursor, later);
        EXPECT_EQ(LockedDatabase::rowOf(program.path(), "5125", "serial 7", 1), cursorText(later));
        EXPECT_FALSE(QFileInfo::exists(program.path() + "-pending"));
    }
}

// A book made again in the same run may be made where the last one was: a window's shelf takes
// it for another book all the same, and tells it the failures to keep that book meets, from its
// first episode on.
TEST_F(StoreBookTest, ABookMadeWhereTheLastOneWasIsAnotherBook) {
    program.stop();
    platform::FakeClock clock;
    platform::ClockSeam::Override useClock(clock);
    QStringList told;
    StoreCursors window;
    window.setShelf(bookShelf(instrument2OnK2(told)));
    LockedDatabase locked(program.path());
    alignas(StoreBook) std::byte place[sizeof(StoreBook)];
    for (qint64 run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the first book" : "the book made in its place");
        StoreBook* made = new (place) StoreBook(program.path());
        setStoreBook(made);
        window.insert(1, cursorOf(Span{0, 0}, run, QStringList{QString::number(run)}));
        made->writer().runNow([](platform::Database&) {});
        QCoreApplication::processEvents();
        EXPECT_EQ(told, QStringList(run, kLockedNotice));
        setStoreBook(nullptr);
        made->~StoreBook();
    }
}

// The rows the database refused in an earlier run, their file held by another program for a
// moment as the program starts: read once it is free, nothing trusted meanwhile that this run
// did not write, and nothing written as not known because of it.
TEST_F(StoreBookTest, RefusedRowsHeldAMomentAreReadOnceFree) {
    const StoreCursor onDisk = cursorOf(Span{0, 0}, 3, QStringList{"a", "b", "c"});
    const StoreCursor refused = cursorOf(Span{0, 0}, 4, QStringList{"d"});
    EXPECT_TRUE(keep("5125", "serial 8", "K8", 0, onDisk).isEmpty());
    EXPECT_TRUE(keep("5125", "serial 8", "K8", 1, onDisk).isEmpty());
    {
        LockedDatabase locked(program.path());
        EXPECT_EQ(keep("5125", "serial 8", "K8", 0, refused), QStringList{kLockedNotice});
        program.stop();
    }
    auto held = std::make_unique<LockedDatabase>(program.path() + "-pending", "BEGIN EXCLUSIVE");
    startProgram();
    // Which of the two is newer is not known yet.
    EXPECT_EQ(book->read("5125", "serial 8", 0).found, StoreBook::Found::Damaged);
    EXPECT_EQ(book->read("5125", "serial 8", 1).found, StoreBook::Found::Damaged);
    const StoreCursor learned = cursorOf(Span{0, 0}, 9, QStringList{"z"});
    keep("5125", "serial 8", "K8", 2, learned);
    EXPECT_EQ(book->read("5125", "serial 8", 2).cursor, learned);
    held.reset();
    EXPECT_EQ(book->read("5125", "serial 8", 0).cursor, refused);
    EXPECT_EQ(book->read("5125", "serial 8", 1).cursor, onDisk);
    settle();
    startProgram();
    EXPECT_EQ(book->read("5125", "serial 8", 0).cursor, refused);
    EXPECT_EQ(book->read("5125", "serial 8", 1).cursor, onDisk);
    EXPECT_EQ(book->read("5125", "serial 8", 2).cursor, learned);
    EXPECT_FALSE(QFileInfo::exists(program.path() + "-pending.unreadable"));
}

// The rows the database refused in an earlier run cannot be read: any row on disk may be older
// than what that run learned, so none is trusted until this run writes it; the file is put
// aside.
TEST_F(StoreBookTest, RefusedRowsThatCannotBeReadLeaveNoRowTrusted) {
    EXPECT_TRUE(
        keep("5125", "serial 6", "K6", 0, cursorOf(Span{0, 0}, 3, QStringList{"a", "b", "c"})).isEmpty());
    program.stop();
    {
        QFile pending(program.path() + "-pending");
        ASSERT_TRUE(pending.open(QIODevice::WriteOnly));
        pending.write("not a database at all, but long enough to be read as one and refused");
    }
    startProgram();
    const StoreBook::Entry entry = book->read("5125", "serial 6", 0);
    EXPECT_EQ(entry.found, StoreBook::Found::Damaged);
    EXPECT_FALSE(entry.cursor.pointer);
    EXPECT_EQ(entry.notice, kDamagedNotice);
    EXPECT_TRUE(QFileInfo::exists(program.path() + "-pending.unreadable"));
    // What this run writes is trusted again.
    const StoreCursor learned = cursorOf(Span{0, 0}, 5, QStringList{"d", "e"});
    keep("5125", "serial 6", "K6", 0, learned);
    EXPECT_EQ(book->read("5125", "serial 6", 0).cursor, learned);
}

// A data file put in place by an unattended save: what was kept before it went in tells, after
// a run cut off in between, whether the file holds the records (it is there whole) or not.
TEST_F(StoreBookTest, AFilingNoteIsSettledByTheFileItNames) {
    QTemporaryDir folder;
    const QByteArray bytes = "line one\r\nnames\r\n1,2,3\r\n";
    const QString path = folder.filePath("12345F1.TXT");
    const StoreCursor filed = cursorOf(Span{3, 3}, 10, QStringList{"x"});
    const StoreCursor received = cursorOf(Span{0, 0}, 13, QStringList{"x", "1,2,3"});
    const FilingNote note{path, bytes.size(),
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), received};
    struct Case {
        const char* what;
        std::optional<QByteArray> file; // what stands at the path
        StoreCursor reads;
    };
    const QList<Case> cases = {
        {"the file is there whole", bytes, received},
        {"no file", std::nullopt, filed},
        {"a file cut short", bytes.left(10), filed},
        {"another file of that size", QByteArray(bytes.size(), 'z'), filed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.file) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.file);
        }
        kept(book->write("5125", "serial 5", "K5", 0, KeptState{filed, note}));
        startProgram();
        EXPECT_EQ(book->read("5125", "serial 5", 0).cursor, c.reads);
        // Settled for good: the note is gone.
        settle();
        startProgram();
        QFile::remove(path);
        EXPECT_EQ(book->read("5125", "serial 5", 0).cursor, c.reads);
    }
}

// A window's cursors go to its shelf in the book where a book is set and the instrument is
// known; otherwise the window keeps its own.
TEST_F(StoreBookTest, AWindowsCursorsAreKeptInTheBookWhereItKnowsTheInstrument) {
    QString serial = QStringLiteral("123");
    QStringList told;
    ShelfOwner owner;
    owner.model = QStringLiteral("5125");
    owner.serial = [&serial] { return serial; };
    owner.connection = [] { return QStringLiteral("K1"); };
    owner.tell = [&told](const QString& notice) { told << notice; };
    StoreCursors window;
    window.setShelf(bookShelf(owner));
    StoreCursors other;
    other.setShelf(bookShelf(owner));
    const StoreCursor kept = cursorOf(Span{0, 10}, std::nullopt, kRecords);

    // No book: the window's own.
    setStoreBook(nullptr);
    window.insert(0, kept);
    EXPECT_EQ(window.value(0), kept);
    EXPECT_EQ(other.value(0), StoreCursor());

    setStoreBook(book);
    window.insert(0, kept);
    EXPECT_EQ(other.value(0), kept);
    EXPECT_EQ(book->read("5125", "serial 123", 0).cursor, kept);
    // The serial read was lost: the connection's instrument.
    serial.clear();
    EXPECT_EQ(other.value(0), kept);
    other.remove(0);
    EXPECT_EQ(window.value(0), StoreCursor());

    window.insert(1, kept);
    settle();
    damageRow(QStringLiteral("garbage"));
    EXPECT_FALSE(window.value(1).pointer);
    EXPECT_FALSE(other.value(1).pointer);
    EXPECT_EQ(told, QStringList{kDamagedNotice});
}

// An unattended download's records count once they are in the night's file: until then the
// book keeps where the files end, a window whose grid holds the records goes on from them for
// an operator, and the file's note settles which holds.
TEST_F(StoreBookTest, RecordsInNoFileYetAreKeptAsFarAsTheFilesGo) {
    ShelfOwner owner{"5125", [] { return QStringLiteral("123"); }, [] { return QStringLiteral("K1"); }, {}};
    StoreCursors window;
    window.setShelf(bookShelf(owner));
    const StoreCursor received = cursorOf(Span{0, 0}, 13, QStringList{"x", "1", "2", "3"});
    const StoreCursor filed = cursorOf(Span{3, 3}, 10, QStringList{"x"});
    window.insert(0, received, filed);
    EXPECT_EQ(window.unfiled(0), received);
    EXPECT_EQ(window.value(0), received);
    EXPECT_EQ(window.value(0, StoreCursors::Rule::Unattended), filed);
    StoreCursors next;
    next.setShelf(bookShelf(owner));
    EXPECT_EQ(next.value(0), filed);

    QTemporaryDir folder;
    const QString path = folder.filePath("12345F1.TXT");
    const QByteArray bytes = "1\r\n2\r\n3\r\n";
    EXPECT_TRUE(window.fileAhead(0, path, bytes));
    // Cut off here: the file is not there yet.
    startProgram();
    EXPECT_EQ(next.value(0), filed);
    EXPECT_TRUE(window.fileAhead(0, path, bytes));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Cut off here: the file stands there whole.
    settle();
    startProgram();
    EXPECT_EQ(next.value(0), received);
    window.filed(0);
    EXPECT_FALSE(window.unfiled(0));
    EXPECT_EQ(next.value(0, StoreCursors::Rule::Unattended), received);
}

} // namespace
