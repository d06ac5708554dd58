#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

// Where the instrument's storage pointer of a record kind stands, as far as the program
// knows. A window keeps it from one download to the next, and, for an identified instrument,
// the program's store book keeps it beyond the window and the program's run, so that a
// Continue after a failed run, in any window, reads exactly the records the kind lacks, or
// says that it cannot.
namespace talvex::windows {

struct WindowProfile;

struct StoreCursor {
    // Where the pointer may stand, in records from just behind the latest record received:
    // 0 there, -3 three records before it (a read brings them again), 4 past four records
    // never received. A request whose reply was lost widens the span by what it may have
    // moved.
    struct Span {
        qint64 least = 0;
        qint64 most = 0;
        bool exact() const { return least == most; }
        friend bool operator==(const Span&, const Span&) = default;
    };
    // None: nothing tells where it stands.
    std::optional<Span> pointer = Span{};
    // The records received from the store's first record on: known since a Start whose rewind
    // was answered, and as long as only the program's downloads moved the pointer.
    std::optional<qint64> count;
    // The latest records received, oldest first, one-field records included. None: nothing
    // was received since the kind was forgotten, and the grid's last rows stand for them.
    std::optional<QStringList> tail;
    // How many records the tail keeps: enough for a step back over a lost batch and for
    // records still to be passed over after it.
    static constexpr int kKeptRecords = 30;

    // The pointer moved by somewhere from `least` to `most` records.
    void moved(qint64 least, qint64 most) {
        if (pointer)
            pointer = Span{pointer->least + least, pointer->most + most};
    }
    // A read brings the next records, after any held ones it passes over.
    bool readsOn() const { return pointer && pointer->exact() && pointer->least <= 0; }
    friend bool operator==(const StoreCursor&, const StoreCursor&) = default;
};

// The key a kind's cursor is kept under: the kind, or 0 in the windows with one store,
// whichever sub-tab shows its records.
int storeCursorKey(const WindowProfile& profile, int k);

// Where cursors are kept beyond one window: the program's store book, at the place of the
// window's instrument. Each member answers std::nullopt (or false) when it cannot keep this
// window's cursors at the moment (no book, the instrument not identified): the window then
// keeps its own.
class StoreCursorShelf {
public:
    virtual ~StoreCursorShelf() = default;
    virtual std::optional<StoreCursor> read(int key) = 0;
    virtual bool write(int key, const StoreCursor& cursor) = 0;
    // Every kind of the instrument when `keys` is none.
    virtual bool forget(const std::optional<QList<int>>& keys) = 0;
};

// A window's cursors by key: its own, and on its shelf where it has one that keeps them.
class StoreCursors {
public:
    StoreCursor value(int key) const;
    void insert(int key, const StoreCursor& cursor);
    void remove(int key);
    void clear();
    void setShelf(std::shared_ptr<StoreCursorShelf> shelf) { m_shelf = std::move(shelf); }

private:
    QHash<int, StoreCursor> m_own;
    std::shared_ptr<StoreCursorShelf> m_shelf;
};

// The text a cursor is kept as (JSON), and its parse: none for a text that is not one
// (damaged, cut off, out of range, longer than kStoreStateMaxBytes). Records keep their
// Windows-1252 codes. A cursor whose text would be longer keeps fewer records.
inline constexpr int kStoreStateMaxBytes = 4 * 1024 * 1024;
QByteArray storeCursorText(const StoreCursor& cursor);
std::optional<StoreCursor> parseStoreCursor(const QByteArray& text);

} // namespace talvex::windows
