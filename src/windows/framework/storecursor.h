#pragma once

#include "windows/framework/requests/task.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Where the instrument's storage pointer of a record kind stands, as far as the program
// knows. A window keeps it from one download to the next, and, for an identified instrument,
// the program's store book keeps it beyond the window and the program's run, so that a
// Continue after a failed run, in any window, reads exactly the records the kind lacks, or
// says that it cannot.
namespace talvex::windows {

class RequestQueue;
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
    // An unattended run's records received beyond those kept (in no file yet): how many, and
    // the latest of them (kKeptRecords at most), oldest first. They do not count as received:
    // where that run was cut off or its save failed, they only tell the next run where the
    // pointer stands, which then reads them again from where that run began. The pointer's
    // span stays counted from the records kept.
    struct Unfiled {
        qint64 count = 0;
        QStringList records;
        friend bool operator==(const Unfiled&, const Unfiled&) = default;
    };
    std::optional<Unfiled> unfiled;
    // The span was kept ahead of a request, and the run that sent it kept nothing after it: it
    // was cut off there (a power cut, the program killed). Until the kind receives records
    // again, nothing of it was kept or filed after that span.
    bool cutOff = false;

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

// A data file about to be put in place that holds the records an unattended download
// received beyond those kept: once it stands there whole (this size and content), `received`
// is where the kind stands. Kept before the file goes in, so that a run cut off in between
// finds out afterwards which of the two holds.
struct FilingNote {
    QString file;     // its full path
    qint64 bytes = 0; // its size
    QByteArray sha1;  // its content's SHA-1, 40 hex digits
    StoreCursor received;
    friend bool operator==(const FilingNote&, const FilingNote&) = default;
};

// What is kept of a kind beyond the window: where it stands as far as the records kept go,
// and a file being put in place.
struct KeptState {
    StoreCursor cursor;
    std::optional<FilingNote> filing;
    friend bool operator==(const KeptState&, const KeptState&) = default;
};

// Where cursors are kept beyond one window: the program's store book, at the place of the
// window's instrument. Each member answers std::nullopt (or false) when it cannot keep this
// window's cursors at the moment (no book, the instrument not identified, the book cannot be
// read): the window then keeps its own. A write is in the book at once for every later read
// of the program, and on disk once its ticket is settled (whenKept).
class StoreCursorShelf {
public:
    using Ticket = quint64;
    virtual ~StoreCursorShelf() = default;
    virtual std::optional<StoreCursor> read(int key) = 0;
    virtual std::optional<Ticket> write(int key, const KeptState& state) = 0;
    // Every kind of the instrument when `keys` is none.
    virtual std::optional<Ticket> forget(const std::optional<QList<int>>& keys) = 0;
    // Stored on disk before it returns; false where it could not be.
    virtual bool writeNow(int key, const KeptState& state) = 0;
    // `done` once the write of `ticket` is on disk or has failed to be.
    virtual void whenKept(Ticket ticket, std::function<void()> done) = 0;
};

// A window's cursors by key: what the window learned (the records received), and on its shelf
// where it has one that keeps them, what is kept beyond the window. The two differ while an
// unattended download's records are in no file yet: the kept cursor then stands as far as the
// files go, and a Continue that does not find those records in the window's grid reads them
// again.
class StoreCursors {
public:
    // Whose records a download counts as received: an operator's, whose grid holds them, or an
    // unattended run's, whose records count once they are in the night's file.
    enum class Rule { Operator, Unattended };
    using Ticket = StoreCursorShelf::Ticket;

    // Where kind `key` stands for a download under `rule`.
    StoreCursor value(int key, Rule rule = Rule::Operator) const;
    // What is kept of kind `key` beyond the window (the window's own where nothing keeps it).
    StoreCursor kept(int key) const;
    // What the window learned of kind `key`; kept beyond the window as `kept` (by default the
    // same).
    void insert(int key, const StoreCursor& received);
    void insert(int key, const StoreCursor& received, const StoreCursor& kept);
    // Kept beyond the window ahead of a request that may move the kind's pointer, marked as
    // cut off until a later write of the run replaces it; the window's own stay as they are. A
    // ticket to await where the book takes it.
    std::optional<Ticket> keepAhead(int key, const StoreCursor& kept);
    void whenKept(Ticket ticket, std::function<void()> done);
    // Forgets kinds (the storage tools moved their pointers on purpose).
    std::optional<Ticket> remove(int key);
    std::optional<Ticket> clear();

    // An unattended download's records of kind `key` that are in no file yet: where the kind
    // stands with them.
    std::optional<StoreCursor> unfiled(int key) const;
    // The data file `path` with `bytes` is about to be put in place with those records: kept on
    // disk before it is (false where it could not be). Then filed() once it stands there.
    bool fileAhead(int key, const QString& path, const QByteArray& bytes);
    void filed(int key);

    void setShelf(std::shared_ptr<StoreCursorShelf> shelf) { m_shelf = std::move(shelf); }

private:
    struct Own {
        StoreCursor received;
        std::optional<StoreCursor> kept; // where it differs from received
    };
    std::optional<Ticket> write(int key, const KeptState& state);

    QHash<int, Own> m_own;
    std::shared_ptr<StoreCursorShelf> m_shelf;
};

// Inside a job of `queue`: awaits until what `ticket` wrote is on disk, or failed to be (none:
// nothing to await). Ended as a request is.
Task<void> whenKept(RequestQueue& queue, StoreCursors& cursors, std::optional<StoreCursors::Ticket> ticket);

// The text a kept state is kept as (JSON: its cursor, and its filing note where it has one), and
// its parse: none for a text that is not one (damaged, cut off, out of range, longer than
// kStoreStateMaxBytes). Records keep the codes the line decoded them to (Windows-1252). A state
// whose text would be longer keeps fewer records.
inline constexpr int kStoreStateMaxBytes = 4 * 1024 * 1024;
QByteArray keptStateText(const KeptState& state);
std::optional<KeptState> parseKeptState(const QByteArray& text);

} // namespace talvex::windows
