// What an unattended run keeps of a kind beyond the records in its files, in the text the store
// book keeps: the records it received and did not file, and a span kept ahead of a request of a
// run cut off. Texts kept before either existed read as they did.
#include "platform/text.h"
#include "windows/framework/storecursor.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

using namespace talvex;
using namespace talvex::windows;
using Span = StoreCursor::Span;

namespace {

std::optional<StoreCursor> cursorIn(const QByteArray& text) {
    const std::optional<KeptState> state = parseKeptState(text);
    if (!state)
        return std::nullopt;
    return state->cursor;
}

StoreCursor unfiledCursor(qint64 count, const QStringList& records, bool cutOff) {
    StoreCursor cursor;
    cursor.pointer = Span{count, count + 10};
    cursor.unfiled = StoreCursor::Unfiled{count, records};
    cursor.cutOff = cutOff;
    return cursor;
}

TEST(KeptStateText, RecordsNotFiledAndACutOffReadBackTheSame) {
    const QStringList records{QStringLiteral("\"01/05/2026\",00:00:00,1.5"),
                              platform::fromAnsi("Gr\xfc\x80,\x01")};
    StoreCursor withTail = unfiledCursor(58, records, false);
    withTail.tail = QStringList{QStringLiteral("a,1")};
    const QList<StoreCursor> cursors = {
        unfiledCursor(2, records, true),
        unfiledCursor(58, records, false),
        withTail,
        [] {
            StoreCursor cut;
            cut.pointer = Span{0, 10};
            cut.cutOff = true;
            return cut;
        }(),
    };
    for (const StoreCursor& cursor : cursors) {
        const QByteArray text = keptStateText(KeptState{cursor, std::nullopt});
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(cursorIn(text), cursor);
        // Also where the cursor is the one a file being filed brings.
        const KeptState filing{StoreCursor(),
                               FilingNote{"/data/12345F7.TXT", 12, QByteArray(40, 'a'), cursor}};
        EXPECT_EQ(parseKeptState(keptStateText(filing)), filing);
    }
}

// The texts kept before records not filed and cut-off spans were kept read as they did: neither.
TEST(KeptStateText, TextsKeptBeforeReadAsTheyDid) {
    const std::optional<StoreCursor> old = cursorIn(R"({"pointer":[32,32]})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->pointer, (Span{32, 32}));
    EXPECT_FALSE(old->unfiled);
    EXPECT_FALSE(old->cutOff);
    EXPECT_EQ(cursorIn(R"({"pointer":[0,10],"cutOff":false})"), cursorIn(R"({"pointer":[0,10]})"));
}

TEST(KeptStateText, DamagedRecordsNotFiledAreNoState) {
    const QList<QByteArray> texts = {
        R"({"pointer":[0,0],"unfiled":{"count":0,"records":["a"]}})",
        R"({"pointer":[0,0],"unfiled":{"count":1,"records":["a","b"]}})",
        R"({"pointer":[0,0],"unfiled":{"count":3,"records":[]}})",
        R"({"pointer":[0,0],"unfiled":{"count":3}})",
        R"({"pointer":[0,0],"unfiled":{"records":["a"]}})",
        R"({"pointer":[0,0],"unfiled":{"count":2.5,"records":["a"]}})",
        R"({"pointer":[0,0],"unfiled":{"count":1,"records":["a"],"more":1}})",
        R"({"pointer":[0,0],"unfiled":{"count":1,"records":[1]}})",
        R"({"pointer":[0,0],"unfiled":{"count":1,"records":["\u0100"]}})",
        R"({"pointer":[0,0],"unfiled":["a"]})",
        "{\"pointer\":[0,0],\"unfiled\":{\"count\":99,\"records\":[" +
            QByteArray("\"a\",").repeated(StoreCursor::kKeptRecords) + "\"a\"]}}",
        R"({"pointer":[0,0],"cutOff":1})",
        R"({"pointer":[0,0],"cutOff":"true"})",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.left(100).toStdString());
        EXPECT_FALSE(cursorIn(text));
    }
}

// Records of any length may arrive: the oldest give way, those not filed too, so that the text
// still reads back; records not filed that all gave way are none.
TEST(KeptStateText, RecordsNotFiledTooLongToKeepGiveWayOldestFirst) {
    const QString big(kStoreStateMaxBytes / 3, QLatin1Char('x'));
    const StoreCursor cursor = unfiledCursor(40, QStringList{big + "1", big + "2", big + "3", "last"}, true);
    const std::optional<StoreCursor> kept = cursorIn(keptStateText(KeptState{cursor, std::nullopt}));
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->unfiled);
    EXPECT_EQ(kept->unfiled->records, (QStringList{big + "2", big + "3", "last"}));
    EXPECT_EQ(kept->unfiled->count, 40);
    EXPECT_TRUE(kept->cutOff);

    const StoreCursor huge =
        unfiledCursor(40, QStringList{QString(kStoreStateMaxBytes, QLatin1Char('x'))}, false);
    const std::optional<StoreCursor> none = cursorIn(keptStateText(KeptState{huge, std::nullopt}));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->unfiled);
    EXPECT_EQ(none->pointer, huge.pointer);
}

} // namespace
