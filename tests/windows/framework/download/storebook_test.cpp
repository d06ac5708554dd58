// Where each instrument's stores were left, kept beyond a window and the program's run: the
// text a kind's cursor is kept as and its parse, the book's table in a real settings database
// (kept, forgotten, read back after the program started again, damaged), and a window's
// cursors kept on its shelf in the book.
#include "windows/framework/download/storebook.h"

#include "support/programstorebook.h"

#include <gtest/gtest.h>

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

// Records as they arrive: Windows-1252 codes, separators, quotes, a control code.
const QStringList kRecords{QStringLiteral("\"01/05/2026\",00:00:00,1.5"),
                           QString::fromLatin1("Gr\xfc\xdf,\x80,\x01"), QStringLiteral("lone")};

TEST(StoreCursorText, WhatIsKeptReadsBackTheSame) {
    const QList<StoreCursor> cursors = {
        StoreCursor(),
        cursorOf(Span{-11, 9}, std::nullopt, kRecords),
        cursorOf(std::nullopt, std::nullopt, QStringList()),
        cursorOf(Span{0, 0}, 2500, kRecords),
        cursorOf(Span{3, 3}, 0, QStringList()),
        cursorOf(Span{0, 10}, std::nullopt, QStringList(StoreCursor::kKeptRecords, QStringLiteral("a,1"))),
    };
    for (const StoreCursor& cursor : cursors) {
        const QByteArray text = storeCursorText(cursor);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseStoreCursor(text), cursor);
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
        "{\"pointer\":[0,0],\"records\":[" + QByteArray("\"a\",").repeated(StoreCursor::kKeptRecords) +
            "\"a\"]}",
        tooLong,
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(80).toStdString());
        EXPECT_FALSE(parseStoreCursor(text));
    }
}

// Records of any length may arrive; the oldest give way so that the text still reads back, and
// a count goes with the last record that could check it.
TEST(StoreCursorText, RecordsTooLongToKeepGiveWayOldestFirst) {
    const QString big(kStoreStateMaxBytes / 3, QLatin1Char('x'));
    const StoreCursor cursor = cursorOf(Span{0, 0}, 40, QStringList{big + "1", big + "2", big + "3", "last"});
    const std::optional<StoreCursor> kept = parseStoreCursor(storeCursorText(cursor));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->tail, (QStringList{big + "2", big + "3", "last"}));
    EXPECT_EQ(kept->count, 40);

    const StoreCursor huge =
        cursorOf(Span{0, 0}, 40, QStringList{QString(kStoreStateMaxBytes, QLatin1Char('x'))});
    const std::optional<StoreCursor> none = parseStoreCursor(storeCursorText(huge));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->tail, QStringList());
    EXPECT_FALSE(none->count);
}

// The book in a settings database of the program's own, as the program opens it.
class StoreBookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.created()); }
    void startProgram() {
        program.start();
        book = &program.book();
    }
    void damageRow(const QString& state) {
        program.database().Execute(QStringLiteral(R"(UPDATE "StoreState" SET "State" = ?)"), {state});
    }

    talvex::testing::ProgramStoreBook program;
    StoreBook* book = &program.book();
};

TEST_F(StoreBookTest, KeepsEachKindOfEachInstrumentAcrossARestart) {
    const StoreCursor filter = cursorOf(Span{0, 10}, std::nullopt, kRecords);
    const StoreCursor input = cursorOf(Span{0, 0}, 12, kRecords);
    EXPECT_FALSE(book->write("5125", "serial 123", "K1", 0, filter));
    EXPECT_FALSE(book->write("5125", "serial 123", "K1", 2, input));
    EXPECT_FALSE(book->write("5125", "serial 456", "K2", 0, input));

    startProgram();
    const StoreBook::Entry kept = book->read("5125", "serial 123", 0);
    EXPECT_EQ(kept.found, StoreBook::Found::Kept);
    EXPECT_EQ(kept.cursor, filter);
    EXPECT_FALSE(kept.notice);
    EXPECT_EQ(book->read("5125", "serial 123", 2).cursor, input);
    EXPECT_EQ(book->read("5125", "serial 456", 0).cursor, input);
    // Nothing kept: where a new window stands.
    const StoreBook::Entry none = book->read("5125", "serial 123", 1);
    EXPECT_EQ(none.found, StoreBook::Found::Nothing);
    EXPECT_EQ(none.cursor, StoreCursor());
    EXPECT_EQ(book->read("6630", "serial 123", 0).found, StoreBook::Found::Nothing);

    // The storage tools forget the kinds they moved, or every kind of a one-store instrument.
    EXPECT_FALSE(book->forget("5125", "serial 123", QList<int>{2}));
    EXPECT_EQ(book->read("5125", "serial 123", 2).found, StoreBook::Found::Nothing);
    EXPECT_EQ(book->read("5125", "serial 123", 0).found, StoreBook::Found::Kept);
    EXPECT_FALSE(book->forget("5125", "serial 123", std::nullopt));
    EXPECT_EQ(book->read("5125", "serial 123", 0).found, StoreBook::Found::Nothing);
    EXPECT_EQ(book->read("5125", "serial 456", 0).found, StoreBook::Found::Kept);
}

// An instrument is its serial number; without one read, the instrument last kept through the
// connection; without that, the connection.
TEST_F(StoreBookTest, AnInstrumentIsItsSerialElseWhatItsConnectionReached) {
    EXPECT_EQ(bookInstrument(*book, "5110", "", "K7"), "connection K7");
    EXPECT_FALSE(bookInstrument(*book, "5110", "", ""));
    book->write("5125", "serial 123", "K1", 0, StoreCursor());
    book->write("5125", "serial 456", "K1", 1, StoreCursor());
    EXPECT_EQ(bookInstrument(*book, "5125", "789", "K1"), "serial 789");
    EXPECT_EQ(bookInstrument(*book, "5125", "", "K1"), "serial 456");
    book->write("5125", "serial 123", "K1", 0, StoreCursor());
    EXPECT_EQ(bookInstrument(*book, "5125", "", "K1"), "serial 123");
    EXPECT_EQ(bookInstrument(*book, "6630", "", "K1"), "connection K1");
}

// A row that does not read back is reported once and is not known from then on, also after
// the program started again; it never stops a read.
TEST_F(StoreBookTest, ADamagedRowIsToldOnceAndNotKnownFromThenOn) {
    const StoreCursor notKnown = cursorOf(std::nullopt, std::nullopt, QStringList());
    for (const QString& damage :
         {QStringLiteral("{\"pointer\":[0,"), QStringLiteral("garbage"), QStringLiteral("")}) {
        SCOPED_TRACE(damage.toStdString());
        book->write("5125", "serial 123", "K1", 0, cursorOf(Span{0, 0}, 12, kRecords));
        damageRow(damage);
        const StoreBook::Entry first = book->read("5125", "serial 123", 0);
        EXPECT_EQ(first.found, StoreBook::Found::Damaged);
        EXPECT_EQ(first.cursor, notKnown);
        EXPECT_EQ(first.notice, "The kept storage pointer could not be read: press Start to download again ");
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
    EXPECT_EQ(book->write("5125", "serial 123", "K1", 0, StoreCursor()),
              "The storage pointer could not be kept for the next download: press Start next time ");
    EXPECT_FALSE(book->write("5125", "serial 123", "K1", 1, StoreCursor()));
    EXPECT_FALSE(book->forget("5125", "serial 123", std::nullopt));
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
    damageRow(QStringLiteral("garbage"));
    EXPECT_FALSE(window.value(1).pointer);
    EXPECT_FALSE(other.value(1).pointer);
    EXPECT_EQ(told,
              QStringList{"The kept storage pointer could not be read: press Start to download again "});
}

} // namespace
