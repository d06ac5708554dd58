#pragma once

#include "platform/db/database.h"
#include "platform/db/databasewriter.h"
#include "windows/framework/storecursor.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The program's store book: where each instrument's record kinds were left by the program's
// downloads (StoreCursor), kept in the settings database's table "StoreState", one row per
// model, instrument and kind, so that a Continue in a new window, or after the program was
// started again, begins from what the last window learned. Only the download, the Storage
// Pointers read, the storage tools and the unattended save change it, through a window's
// StoreCursors.
//
// A write is in the book at once for every later read of the program, and goes to the disk
// on the book's writer thread (a commit waits for the disk there, not on the windows' thread);
// its ticket tells when it is there. What this program wrote and the disk does not hold yet
// (still on its way, or refused by a locked or read-only database) always wins over the disk,
// and is tried again later; what the database refused is kept meanwhile in a file beside it
// ("VQdb.mdb-pending"), so that it also wins after the program started again. A database that
// fails is waited on once: after a failure the book tries again without waiting, until it
// succeeds. Every failure to keep is told once.
//
// An instrument is its serial number ("serial 12345"); a model that has none, or a window
// whose serial read was lost, takes the instrument last kept through its connection, else
// the connection itself ("connection <key>").
//
//   StoreBook book(settingsDatabasePath);
//   setStoreBook(&book);                       // every window's cursors are kept in it
namespace talvex::windows {

class StoreBook {
public:
    // The book over the settings database file `path`: read on this thread through a connection
    // of its own, written on a writer thread.
    explicit StoreBook(const QString& path);
    // What is not on disk yet is tried once more.
    ~StoreBook();
    StoreBook(const StoreBook&) = delete;
    StoreBook& operator=(const StoreBook&) = delete;

    enum class Found {
        Nothing,     // no row: a fresh cursor
        Kept,        // a row, or what this program wrote last
        Damaged,     // a row that does not parse, or a table of another layout: not known
        Unavailable, // the database cannot be read now: the window keeps its own
    };
    struct Entry {
        Found found = Found::Nothing;
        StoreCursor cursor; // Damaged: a pointer not known
        // What the operator is told of a damaged row or table, the first time only.
        std::optional<QString> notice;
    };

    // A row that does not parse, or a table that cannot be read, is damaged: not known (the row
    // is written anew as such, so that it stays not known without being reported again). A
    // row whose file being put in place (its filing note) stands there whole reads as the
    // records received that the file holds.
    Entry read(const QString& model, const QString& instrument, int key);

    using Ticket = StoreCursorShelf::Ticket;
    // Each write is one transaction, or part of one with the writes queued with it.
    Ticket write(const QString& model, const QString& instrument, const QString& connection, int key,
                 const KeptState& state);
    // Every kind of the instrument when `keys` is none.
    Ticket forget(const QString& model, const QString& instrument, const std::optional<QList<int>>& keys);
    // Written and on disk before it returns (a synchronous write); false where it is not.
    bool writeNow(const QString& model, const QString& instrument, const QString& connection, int key,
                  const KeptState& state);
    // `done` once the write of `ticket` is on disk or has failed to be: from the event loop, or
    // at once when that is known already.
    void whenKept(Ticket ticket, std::function<void()> done);
    // The instrument kept last through the connection, if any.
    std::optional<QString> instrumentOn(const QString& model, const QString& connection);

    // The failures to keep not told yet (a locked or unwritable database), each once until the
    // book writes again: for the window that uses the book next.
    QStringList takeNotices();

    // Tests: the writer thread, to watch its transactions.
    platform::DatabaseWriter& writer() { return *m_writer; }

private:
    struct Row {
        QString model;
        QString instrument;
        int key = 0;
        QString connection;
        std::optional<KeptState> state; // none: forgotten
        Ticket ticket = 0;
        bool failed = false; // its last write failed: it goes with the next one
    };
    struct Forgotten {
        QString model;
        QString instrument;
        Ticket ticket = 0;
        bool failed = false;
    };

    Ticket store(QList<Row> rows, std::optional<Forgotten> forgotten);
    // What each row is kept as (none: deleted).
    static QList<std::optional<QString>> textsOf(const QList<Row>& rows);
    static platform::DatabaseWriter::Job jobFor(const QList<Row>& rows, const QList<std::optional<QString>>& texts,
                                                const QList<Forgotten>& instruments);
    platform::DatabaseWriter::Settle settleFor(const QList<Row>& rows, const QList<std::optional<QString>>& texts,
                                               const QList<Forgotten>& instruments, Ticket ticket) const;
    void settled(Ticket ticket, const std::optional<platform::DbError>& failure);
    void failed(const platform::DbError& error);
    void retryLater();
    void retryFailed();
    Entry readFromDisk(const QString& model, const QString& instrument, int key);
    StoreCursor resolved(const QString& model, const QString& instrument, int key, const QString& connection,
                         const KeptState& state);
    bool openForReading();

    QString m_path;
    QString m_refusedPath; // the rows the database refused, beside it
    std::unique_ptr<platform::DatabaseWriter> m_writer;
    platform::Database m_readDb;
    bool m_readFailing = false;
    bool m_tableFits = false;    // the table was found laid out as the book writes it
    bool m_tableDamaged = false; // a table of the name laid out otherwise: never written
    // The rows an earlier run could not write could not be read: a row on disk may be older than
    // what that run learned, unless this run wrote it.
    bool m_suspect = false;
    QSet<QString> m_writtenThisRun;
    Ticket m_lastTicket = 0;
    // What this program wrote that the disk may not hold yet, by row name.
    QHash<QString, Row> m_unkept;
    // Instruments whose every kind was forgotten, while that is not on disk yet.
    QHash<QString, Forgotten> m_forgotten;
    QSet<Ticket> m_inFlight;
    QHash<Ticket, QList<std::function<void()>>> m_waiting;
    bool m_retryPlanned = false;
    QSet<QString> m_told;       // failures to keep told since the book last wrote
    QStringList m_notices;      // told, not yet taken
    QSet<QString> m_damageTold; // the damaged rows told of; an empty name for the table
    QObject m_context;          // the retry timer goes with the book
};

// The book of the running program; none (the windows keep their own cursors) until set.
StoreBook* storeBook();
void setStoreBook(StoreBook* book);

// The instrument a window talks to, as the book keys it: the serial number where it was
// read, else the instrument last kept through the connection, else the connection; none
// without either (the window keeps its own cursors).
std::optional<QString> bookInstrument(StoreBook& book, const QString& model, const QString& serial,
                                      const QString& connection);

// What a window's shelf in the book needs of its window.
struct ShelfOwner {
    QString model;
    std::function<QString()> serial;     // empty where the instrument's serial was not read
    std::function<QString()> connection; // the connection key (Tag)
    std::function<void(const QString&)> tell;
};
std::shared_ptr<StoreCursorShelf> bookShelf(ShelfOwner owner);

} // namespace talvex::windows
