/*
 * Keeps each record kind's storage cursor for a window in two forms: what the window received and,
 * only where it differs, what is kept beyond the window. Every kept form is mirrored to an
 * optional shelf, which reads then prefer. A data file goes in by fileAhead, which writes the kept
 * form with a filing note on disk first, and then filed, which makes the received form the kept
 * one. The rest of the file turns a KeptState into compact JSON, dropping the oldest records until
 * it fits kStoreStateMaxBytes. It also parses that JSON back, rejecting any key, type or range it
 * does not expect.
 */
#include "windows/framework/storecursor.h"

#include "platform/text.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/requests/requestqueue.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace talvex::windows {

// Example: with downloadShownSubTab set, kinds 3 and 7 both map to key 0 and share one cursor;
// without it, kind 3 keeps key 3.
int storeCursorKey(const WindowProfile& profile, int k) {
    return profile.coverage.downloadShownSubTab ? 0 : k;
}

// Order of preference: for an operator, the window's received cursor where it differs from the
// kept one; then the shelf's; then a default StoreCursor (pointer exact at 0, no count, no tail)
// for an unknown key; then the window's own form.
StoreCursor StoreCursors::value(int key, Rule rule) const {
    const auto own = m_own.constFind(key);
    const bool known = own != m_own.constEnd();
    // An operator's grid holds what this window received, in a file or not.
    if (rule == Rule::Operator && known && own->kept)
        return own->received;
    if (m_shelf)
        if (std::optional<StoreCursor> kept = m_shelf->read(key))
            return *kept;
    if (!known)
        return StoreCursor();
    // Reached only when the shelf has nothing for the key, so an unattended run falls back to the
    // window's kept form, which lags the received one until its records are filed.
    return rule == Rule::Unattended && own->kept ? *own->kept : own->received;
}

// Unlike value, the shelf wins even over a window cursor that differs, and no rule applies.
StoreCursor StoreCursors::kept(int key) const {
    if (m_shelf)
        if (std::optional<StoreCursor> kept = m_shelf->read(key))
            return *kept;
    const auto own = m_own.constFind(key);
    if (own == m_own.constEnd())
        return StoreCursor();
    return own->kept ? *own->kept : own->received;
}

void StoreCursors::insert(int key, const StoreCursor& received) {
    insert(key, received, received);
}

void StoreCursors::insert(int key, const StoreCursor& received, const StoreCursor& kept) {
    // Own.kept is set only where it differs, so its presence marks records not yet filed; the
    // shelf always gets the kept form, with no filing note.
    m_own.insert(key, Own{received, kept == received ? std::nullopt : std::optional<StoreCursor>(kept)});
    write(key, KeptState{kept, std::nullopt});
}

// Only the shelf copy is flagged cutOff, and any later write for the key replaces it; without a
// shelf nothing is stored and the result is none.
std::optional<StoreCursors::Ticket> StoreCursors::keepAhead(int key, const StoreCursor& kept) {
    StoreCursor ahead = kept;
    ahead.cutOff = true;
    return write(key, KeptState{ahead, std::nullopt});
}

// Without a shelf nothing waits on disk, so done runs before this returns.
void StoreCursors::whenKept(Ticket ticket, std::function<void()> done) {
    if (m_shelf)
        m_shelf->whenKept(ticket, std::move(done));
    else
        done();
}

std::optional<StoreCursors::Ticket> StoreCursors::remove(int key) {
    m_own.remove(key);
    return m_shelf ? m_shelf->forget(QList<int>{key}) : std::nullopt;
}

// With no key list the shelf forgets every kind of the instrument, not only those this window
// holds.
std::optional<StoreCursors::Ticket> StoreCursors::clear() {
    m_own.clear();
    return m_shelf ? m_shelf->forget(std::nullopt) : std::nullopt;
}

// The received cursor is the answer here because it counts the records not yet in any file.
std::optional<StoreCursor> StoreCursors::unfiled(int key) const {
    const auto own = m_own.constFind(key);
    if (own == m_own.constEnd() || !own->kept)
        return std::nullopt;
    return own->received;
}

// True with nothing to do when no records wait; false without a shelf, since the note could not
// reach disk before the file. The note pairs path, size and SHA-1 of the bytes with the received
// cursor, while the stored cursor stays the kept one until filed.
bool StoreCursors::fileAhead(int key, const QString& path, const QByteArray& bytes) {
    const auto own = m_own.constFind(key);
    if (own == m_own.constEnd() || !own->kept)
        return true;
    if (!m_shelf)
        return false;
    const FilingNote note{path, bytes.size(),
                          QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), own->received};
    return m_shelf->writeNow(key, KeptState{*own->kept, note});
}

// Writing the received cursor with no filing drops the note; a key with nothing pending is left
// untouched.
void StoreCursors::filed(int key) {
    const auto own = m_own.find(key);
    if (own == m_own.end() || !own->kept)
        return;
    own->kept.reset();
    write(key, KeptState{own->received, std::nullopt});
}

std::optional<StoreCursors::Ticket> StoreCursors::write(int key, const KeptState& state) {
    return m_shelf ? m_shelf->write(key, state) : std::nullopt;
}

// The start lambda holds cursors by reference, so cursors must outlive the await; the shelf calls
// the queue's resume once the ticket settles.
Task<void> whenKept(RequestQueue& queue, StoreCursors& cursors, std::optional<StoreCursors::Ticket> ticket) {
    if (!ticket)
        co_return;
    const RequestQueue::Start kept = [&cursors, t = *ticket](std::function<void()> resume) {
        cursors.whenKept(t, std::move(resume));
    };
    co_await queue.whenCalled(kept);
}

namespace {

const QString kPointer = QStringLiteral("pointer");
const QString kCount = QStringLiteral("count");
const QString kRecords = QStringLiteral("records");
const QString kFiling = QStringLiteral("filing");
const QString kFile = QStringLiteral("file");
const QString kBytes = QStringLiteral("bytes");
const QString kSha1 = QStringLiteral("sha1");
const QString kReceived = QStringLiteral("received");
const QString kUnfiled = QStringLiteral("unfiled");
const QString kCutOff = QStringLiteral("cutOff");

// Far beyond any store, near enough to zero that no sum of them overflows.
constexpr double kMaxOffset = 1e9;
constexpr double kMaxCount = 1e12;
// Far beyond any data file.
constexpr double kMaxFileBytes = 1e15;
constexpr int kMaxPathLength = 4096;

// Accepts only a finite JSON number with no fraction inside [least, most]: 3 passes [1, 1e12];
// 2.5, 0 or a string fail.
std::optional<qint64> wholeNumber(const QJsonValue& value, double least, double most) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < least || number > most)
        return std::nullopt;
    return qint64(number);
}

// A record as received: characters the line decodes its bytes to (Windows-1252).
bool isKeptRecord(const QString& record) {
    for (const QChar c : record)
        if (platform::ansiCode(c) < 0)
            return false;
    return true;
}

// Exactly 40 lowercase hex digits, the form QByteArray::toHex writes; uppercase is rejected.
bool isSha1(const QString& text) {
    if (text.size() != 40)
        return false;
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

// pointer is always written, as null where unknown, because cursorOf rejects an object without it;
// cutOff is written only when true and parses as false when absent.
QJsonObject cursorJson(const StoreCursor& cursor) {
    QJsonObject object;
    if (cursor.pointer)
        object.insert(kPointer, QJsonArray{double(cursor.pointer->least), double(cursor.pointer->most)});
    else
        object.insert(kPointer, QJsonValue::Null);
    if (cursor.count)
        object.insert(kCount, double(*cursor.count));
    if (cursor.tail)
        object.insert(kRecords, QJsonArray::fromStringList(*cursor.tail));
    if (cursor.unfiled)
        object.insert(kUnfiled, QJsonObject{{kCount, double(cursor.unfiled->count)},
                                            {kRecords, QJsonArray::fromStringList(cursor.unfiled->records)}});
    if (cursor.cutOff)
        object.insert(kCutOff, true);
    return object;
}

QByteArray stateJson(const KeptState& state) {
    QJsonObject object = cursorJson(state.cursor);
    if (state.filing) {
        const FilingNote& note = *state.filing;
        object.insert(kFiling, QJsonObject{{kFile, note.file},
                                           {kBytes, double(note.bytes)},
                                           {kSha1, QString::fromLatin1(note.sha1)},
                                           {kReceived, cursorJson(note.received)}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The records a cursor keeps, those received and those not filed.
qsizetype recordsOf(const StoreCursor& cursor) {
    return (cursor.tail ? cursor.tail->size() : 0) + (cursor.unfiled ? cursor.unfiled->records.size() : 0);
}

// The oldest record of a cursor's longer list gives way; a count goes with the last record it
// could be checked by, records not filed with the last of them. False when it has none left.
bool dropOldest(StoreCursor& cursor) {
    // The longer list loses one, unfiled on a tie: with 3 received and 3 unfiled, unfiled drops to
    // 2, then received to 2. An emptied unfiled is reset because unfiledOf rejects an empty list.
    // An emptied tail drops the count because cursorOf rejects a positive count with no records.
    const qsizetype received = cursor.tail ? cursor.tail->size() : 0;
    if (cursor.unfiled && cursor.unfiled->records.size() >= received) {
        cursor.unfiled->records.removeFirst();
        if (cursor.unfiled->records.isEmpty())
            cursor.unfiled.reset();
        return true;
    }
    if (received == 0)
        return false;
    cursor.tail->removeFirst();
    if (cursor.tail->isEmpty())
        cursor.count.reset();
    return true;
}

// Records as received: an array of kept records, at most `most` of them.
std::optional<QStringList> recordsIn(const QJsonValue& value, qint64 most) {
    if (!value.isArray() || value.toArray().size() > most)
        return std::nullopt;
    QStringList records;
    for (const QJsonValue& record : value.toArray()) {
        if (!record.isString() || !isKeptRecord(record.toString()))
            return std::nullopt;
        records << record.toString();
    }
    return records;
}

// Records not filed: how many, and at least the latest of them.
std::optional<StoreCursor::Unfiled> unfiledOf(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A third key, or a missing one, fails here or in the lookups below.
    if (object.size() != 2)
        return std::nullopt;
    const std::optional<qint64> count = wholeNumber(object.value(kCount), 1, kMaxCount);
    if (!count)
        return std::nullopt;
    // No more records than the count and never more than kKeptRecords: a count of 5 allows up to
    // 5, a count of 100 up to 30; at least one is needed.
    const std::optional<QStringList> records =
        recordsIn(object.value(kRecords), std::min<qint64>(*count, StoreCursor::kKeptRecords));
    if (!records || records->isEmpty())
        return std::nullopt;
    return StoreCursor::Unfiled{*count, *records};
}

// The cursor of `object`, whose keys other than the cursor's are `others`.
std::optional<StoreCursor> cursorOf(const QJsonObject& object, const QStringList& others) {
    for (const QString& key : object.keys())
        if (key != kPointer && key != kCount && key != kRecords && key != kUnfiled && key != kCutOff &&
            !others.contains(key))
            return std::nullopt;

    StoreCursor cursor;
    const QJsonValue pointer = object.value(kPointer);
    // An absent pointer key reads as undefined, not null, so it reaches the array check and fails.
    if (pointer.isNull()) {
        cursor.pointer.reset();
    } else {
        const QJsonArray span = pointer.toArray();
        if (!pointer.isArray() || span.size() != 2)
            return std::nullopt;
        // Whole numbers within ±1e9 with least ≤ most: [-3, 4] passes, [4, -3] fails.
        const auto least = wholeNumber(span.at(0), -kMaxOffset, kMaxOffset);
        const auto most = wholeNumber(span.at(1), -kMaxOffset, kMaxOffset);
        if (!least || !most || *least > *most)
            return std::nullopt;
        cursor.pointer = StoreCursor::Span{*least, *most};
    }

    if (object.contains(kCount)) {
        cursor.count = wholeNumber(object.value(kCount), 0, kMaxCount);
        if (!cursor.count)
            return std::nullopt;
    }

    if (object.contains(kRecords)) {
        cursor.tail = recordsIn(object.value(kRecords), StoreCursor::kKeptRecords);
        if (!cursor.tail)
            return std::nullopt;
    }
    if (object.contains(kUnfiled)) {
        cursor.unfiled = unfiledOf(object.value(kUnfiled));
        if (!cursor.unfiled)
            return std::nullopt;
    }
    if (object.contains(kCutOff)) {
        if (!object.value(kCutOff).isBool())
            return std::nullopt;
        cursor.cutOff = object.value(kCutOff).toBool();
    }
    // A count is kept together with the records it ends with.
    if (cursor.count && (!cursor.tail || cursor.tail->size() > *cursor.count ||
                         (*cursor.count > 0 && cursor.tail->isEmpty())))
        return std::nullopt;
    return cursor;
}

std::optional<FilingNote> filingOf(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    if (object.size() != 4)
        return std::nullopt;
    const QJsonValue file = object.value(kFile);
    const QJsonValue sha1 = object.value(kSha1);
    const std::optional<qint64> bytes = wholeNumber(object.value(kBytes), 0, kMaxFileBytes);
    if (!file.isString() || file.toString().isEmpty() || file.toString().size() > kMaxPathLength || !bytes ||
        !sha1.isString() || !isSha1(sha1.toString()) || !object.value(kReceived).isObject())
        return std::nullopt;
    // No other keys are allowed, so the received cursor cannot carry a filing note of its own.
    const std::optional<StoreCursor> received = cursorOf(object.value(kReceived).toObject(), {});
    if (!received)
        return std::nullopt;
    return FilingNote{file.toString(), *bytes, sha1.toString().toLatin1(), *received};
}

std::optional<QJsonObject> documentObject(const QByteArray& text) {
    if (text.size() > kStoreStateMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QByteArray keptStateText(const KeptState& state) {
    // Records of any length may arrive: the oldest give way until the text fits what its
    // parse takes, those of the longer list first.
    KeptState kept = state;
    QByteArray text = stateJson(kept);
    // Each pass drops one record from whichever of the cursor and the note's received cursor holds
    // more (the cursor on a tie) and writes the text anew. The loop ends only when neither holds a
    // record, leaving the text as long as it then is.
    while (text.size() > kStoreStateMaxBytes) {
        StoreCursor* from = &kept.cursor;
        if (kept.filing && recordsOf(kept.filing->received) > recordsOf(kept.cursor))
            from = &kept.filing->received;
        if (!dropOldest(*from))
            break;
        text = stateJson(kept);
    }
    return text;
}

std::optional<KeptState> parseKeptState(const QByteArray& text) {
    const std::optional<QJsonObject> object = documentObject(text);
    if (!object)
        return std::nullopt;
    const std::optional<StoreCursor> cursor = cursorOf(*object, {kFiling});
    if (!cursor)
        return std::nullopt;
    KeptState state{*cursor, std::nullopt};
    // A filing that fails to parse rejects the whole state rather than being dropped.
    if (object->contains(kFiling)) {
        state.filing = filingOf(object->value(kFiling));
        if (!state.filing)
            return std::nullopt;
    }
    return state;
}

} // namespace talvex::windows
