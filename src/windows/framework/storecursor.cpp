#include "windows/framework/storecursor.h"

#include "windows/framework/profile/windowprofile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace talvex::windows {

int storeCursorKey(const WindowProfile& profile, int k) {
    return profile.coverage.downloadShownSubTab ? 0 : k;
}

StoreCursor StoreCursors::value(int key) const {
    if (m_shelf)
        if (std::optional<StoreCursor> kept = m_shelf->read(key))
            return *kept;
    return m_own.value(key);
}

void StoreCursors::insert(int key, const StoreCursor& cursor) {
    m_own.insert(key, cursor);
    if (m_shelf)
        m_shelf->write(key, cursor);
}

void StoreCursors::remove(int key) {
    m_own.remove(key);
    if (m_shelf)
        m_shelf->forget(QList<int>{key});
}

void StoreCursors::clear() {
    m_own.clear();
    if (m_shelf)
        m_shelf->forget(std::nullopt);
}

namespace {

const QString kPointer = QStringLiteral("pointer");
const QString kCount = QStringLiteral("count");
const QString kRecords = QStringLiteral("records");

// Far beyond any store, near enough to zero that no sum of them overflows.
constexpr double kMaxOffset = 1e9;
constexpr double kMaxCount = 1e12;

std::optional<qint64> wholeNumber(const QJsonValue& value, double least, double most) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < least || number > most)
        return std::nullopt;
    return qint64(number);
}

// A record as received: Windows-1252 codes.
bool isKeptRecord(const QString& record) {
    for (const QChar c : record)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

namespace {

QByteArray cursorJson(const StoreCursor& cursor) {
    QJsonObject object;
    if (cursor.pointer)
        object.insert(kPointer, QJsonArray{double(cursor.pointer->least), double(cursor.pointer->most)});
    else
        object.insert(kPointer, QJsonValue::Null);
    if (cursor.count)
        object.insert(kCount, double(*cursor.count));
    if (cursor.tail)
        object.insert(kRecords, QJsonArray::fromStringList(*cursor.tail));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray storeCursorText(const StoreCursor& cursor) {
    // Records of any length may arrive: the oldest give way until the text fits what its
    // parse takes, and a count goes with the last record it could be checked by.
    StoreCursor kept = cursor;
    QByteArray text = cursorJson(kept);
    while (text.size() > kStoreStateMaxBytes && kept.tail && !kept.tail->isEmpty()) {
        kept.tail->removeFirst();
        if (kept.tail->isEmpty())
            kept.count.reset();
        text = cursorJson(kept);
    }
    return text;
}

std::optional<StoreCursor> parseStoreCursor(const QByteArray& text) {
    if (text.size() > kStoreStateMaxBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (const QString& key : object.keys())
        if (key != kPointer && key != kCount && key != kRecords)
            return std::nullopt;

    StoreCursor cursor;
    const QJsonValue pointer = object.value(kPointer);
    if (pointer.isNull()) {
        cursor.pointer.reset();
    } else {
        const QJsonArray span = pointer.toArray();
        if (!pointer.isArray() || span.size() != 2)
            return std::nullopt;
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
        const QJsonValue records = object.value(kRecords);
        if (!records.isArray() || records.toArray().size() > StoreCursor::kKeptRecords)
            return std::nullopt;
        QStringList tail;
        for (const QJsonValue& record : records.toArray()) {
            if (!record.isString() || !isKeptRecord(record.toString()))
                return std::nullopt;
            tail << record.toString();
        }
        cursor.tail = tail;
    }
    // A count is kept together with the records it ends with.
    if (cursor.count && (!cursor.tail || cursor.tail->size() > *cursor.count ||
                         (*cursor.count > 0 && cursor.tail->isEmpty())))
        return std::nullopt;
    return cursor;
}

} // namespace talvex::windows
