// The kept state of a kind's storage pointer. On arbitrary bytes, as read back from the
// settings database: a state or none, never a crash, and what parses writes back as text that
// parses to the same state. From bytes taken as a download's records and spans, as the engine
// makes them (any code the line decodes a byte to, more records received than are kept, spans
// and counts far out, a data file being filed): the text reads back the same.
#include "fuzzcheck.h"
#include "platform/text.h"
#include "windows/framework/storecursor.h"

#include <QCryptographicHash>

#include <cstddef>
#include <cstdint>

using namespace talvex::windows;

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }
    qint64 number(qint64 least, qint64 most) {
        quint64 raw = 0;
        for (int i = 0; i < 8; ++i)
            raw = raw << 8 | byte();
        return least + qint64(raw % quint64(most - least + 1));
    }
    QByteArray chunk(int most) {
        const int length = byte() % (most + 1);
        QByteArray bytes;
        for (int i = 0; i < length && !empty(); ++i)
            bytes += char(byte());
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Records as the line decodes them, the latest StoreCursor::kKeptRecords of up to 80 received.
QStringList madeRecords(Bytes& in) {
    QStringList received;
    const int records = in.byte() % 80;
    for (int i = 0; i < records && !in.empty(); ++i)
        received << talvex::platform::fromAnsi(in.chunk(40));
    return received.mid(std::max<qsizetype>(0, received.size() - StoreCursor::kKeptRecords));
}

// A cursor as a download leaves it: the latest records received (decoded as the line decodes
// them) kept, a count where one is known, the pointer somewhere far or near, an unattended
// run's records not filed, a span kept ahead of a request of a run cut off.
StoreCursor madeCursor(Bytes& in) {
    StoreCursor cursor;
    const uint8_t shape = in.byte();
    const qint64 far = 1000000000;
    if (shape & 1) {
        cursor.pointer.reset();
    } else {
        const qint64 least = in.number(-far, far);
        cursor.pointer = StoreCursor::Span{least, in.number(least, far)};
    }
    if (shape & 2) {
        cursor.tail = madeRecords(in);
        // A count goes with the records it ends with.
        if (shape & 4)
            cursor.count = cursor.tail->isEmpty()
                               ? 0
                               : std::max<qint64>(cursor.tail->size(), in.number(0, 1000000000000));
    }
    if (shape & 8) {
        const QStringList records = madeRecords(in);
        if (!records.isEmpty())
            cursor.unfiled =
                StoreCursor::Unfiled{std::max<qint64>(records.size(), in.number(0, 1000000000000)), records};
    }
    cursor.cutOff = shape & 16;
    return cursor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 'M') {
        Bytes in(data + 1, size - 1);
        KeptState state{madeCursor(in), std::nullopt};
        if (in.byte() & 1) {
            const QByteArray file = in.chunk(60);
            state.filing =
                FilingNote{QStringLiteral("/data/") + QString::fromLatin1(file.toHex()), file.size(),
                           QCryptographicHash::hash(file, QCryptographicHash::Sha1).toHex(), madeCursor(in)};
        }
        const std::optional<KeptState> again = parseKeptState(keptStateText(state));
        fuzzCheck(again && *again == state);
        return 0;
    }

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<KeptState> state = parseKeptState(bytes);
    if (!state)
        return 0;
    for (const StoreCursor* cursor : {&state->cursor, state->filing ? &state->filing->received : nullptr}) {
        if (!cursor)
            continue;
        if (cursor->pointer)
            fuzzCheck(cursor->pointer->least <= cursor->pointer->most);
        if (cursor->tail)
            fuzzCheck(cursor->tail->size() <= StoreCursor::kKeptRecords);
        if (cursor->count)
            fuzzCheck(*cursor->count >= 0 && cursor->tail && cursor->tail->size() <= *cursor->count);
        if (cursor->unfiled)
            fuzzCheck(!cursor->unfiled->records.isEmpty() &&
                      cursor->unfiled->records.size() <= StoreCursor::kKeptRecords &&
                      cursor->unfiled->records.size() <= cursor->unfiled->count);
    }
    const std::optional<KeptState> again = parseKeptState(keptStateText(*state));
    fuzzCheck(again && *again == *state);
    return 0;
}
