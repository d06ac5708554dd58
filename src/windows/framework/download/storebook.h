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
// its ticket tells when it is there. The book orders what it keeps by when the program learned
// it, never by when the disk took it: each write and forget keeps the ticket of the moment it
// was learned, through every retry, and nothing older ever wins over it, on disk or in memory;
// a forget of every kind removes only what was learned before it.
//
// What this program wrote and the disk does not hold yet (still on its way, or refused by a
// locked or read-only database) always wins over the disk, and is tried again with every write
// and once a minute. What the database refused is kept meanwhile in a file beside it
// ("VQdb.mdb-pending"), so that it also wins after the program started again; the database
// takes that file's rows in the same transaction as the next write it takes (one commit over
// both files), so that a cut between the two never lets an older row win. A database that
// fails is waited on once: after a failure the book tries again without waiting, until it
// succeeds. Every failure to keep is told once to each window that keeps state while it lasts.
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
    // records received that the file holds. While the rows an earlier run could not write
    // cannot be read, no row this run did not write is trusted: it reads as not known (and is
    // not written so).
    Entry read(const QString& model, const QString& instrument, int key);

    using Ticket = StoreCursorShelf::Ticket;
    // Each write is one transaction, or part of one with the writes queued with it.
    Ticket write(const QString& model, const QString& instrument, const QString& connection, int key,
                 const KeptState& state);
    // Every kind of the instrument when `keys` is none.
    Ticket forget(const QString& model, const QString& instrument, const std::optional<QList<int>>& keys);
    // Written and on disk before it returns (a synchronous write), with everything that waits
    // to be written before it; false where it is not.
    bool writeNow(const QString& model, const QString& instrument, const QString& connection, int key,
                  const KeptState& state);
    // `done` once the write of `ticket` is on disk or has failed to be: from the event loop, or
    // at once when that is known already.
    void whenKept(Ticket ticket, std::function<void()> done);
    // The instrument kept last through the connection, if any: the one learned last.
    std::optional<QString> instrumentOn(const QString& model, const QString& connection);

    // The failure to keep in force, if any: what the operator is told of it, and the episode it
    // belongs to (a new one after each time the database took what it was given).
    struct Trouble {
        int episode = 0;
        QString notice;
    };
    std::optional<Trouble> trouble() const { return m_trouble; }
    // The failures to keep not taken yet, each once per episode: for a caller without a window.
    QStringList takeNotices();

    // This book, told apart from every other book of the run, also from one made later where an
    // earlier one was (a program started again in the same process reuses its memory).
    quint64 id() const { return m_id; }

    // Tests: the writer thread, to watch its transactions.
    platform::DatabaseWriter& writer() { return *m_writer; }

    struct Ledger;
    // One thing learned: a kind's state (none: forgotten), or every kind of an instrument
    // forgotten (key kEveryKind).
    struct Op {
        QString model;
        QString instrument;
        int key = 0;
        QString connection;
        std::optional<KeptState> state;
        Ticket ticket = 0;
        bool failed = false; // its last write failed: it goes with the next one
    };

private:
    // What the program learned of a row: when, through which connection, and whether it holds a
    // state.
    struct Learned {
        QString model;
        QString instrument;
        QString connection;
        Ticket ticket = 0;
        bool holds = false;
    };
    struct Outcome; // what a job's settle found, handed to its completion

    Ticket learn(QList<Op> ops);
    Ticket submit(QList<Op> ops, bool now, std::optional<platform::DbError>* nowFailure);
    QList<Op> withWaiting(QList<Op> ops) const;
    void settled(const QList<Op>& ops, Ticket ticket, const Outcome& outcome);
    void failedToKeep(const platform::DbError& error, bool beside);
    void troubled(const QString& notice);
    void retryLater();
    void retryFailed();
    bool adoptRefused(int waitMs);
    void dropRefusedRows();
    Entry readFromDisk(const QString& model, const QString& instrument, int key);
    Entry notTrusted(const QString& name);
    StoreCursor resolved(const QString& model, const QString& instrument, int key, const QString& connection,
                         const KeptState& state);
    bool openForReading();
    bool tableUsable();
    Ticket forgottenAt(const QString& instrument) const;

    const quint64 m_id;
    QString m_path;
    QString m_refusedPath; // the rows the database refused, beside it
    std::shared_ptr<Ledger> m_ledger;
    std::unique_ptr<platform::DatabaseWriter> m_writer;
    platform::Database m_readDb;
    bool m_readFailing = false;
    std::optional<int> m_schemaSeen; // the schema version the table's layout was checked at
    bool m_tableFits = false;        // the table was found laid out as the book writes it
    bool m_tableDamaged = false;     // a table of the name laid out otherwise: never written
    // The rows an earlier run could not write have not been read (another program holds their
    // file) or could not be (it is put aside): a row on disk may be older than what that run
    // learned, unless this run wrote it.
    bool m_refusedUnread = false;
    bool m_refusedLost = false;
    Ticket m_lastTicket = 0;
    // What this program wrote that the disk may not hold yet, by row name, and the forgets of
    // every kind of an instrument, by instrument.
    QHash<QString, Op> m_unkept;
    QHash<QString, Op> m_forgotten;
    // Everything this run learned (and read from the file of refused rows): the latest op of
    // each row, and the latest forget of every kind of each instrument.
    QHash<QString, Learned> m_learned;
    QHash<QString, Ticket> m_forgottenAt;
    QSet<Ticket> m_inFlight;
    QHash<Ticket, QList<std::function<void()>>> m_waiting;
    quint64 m_outcomesSeen = 0; // the writer's last transaction whose outcome the book follows
    bool m_retryPlanned = false;
    std::optional<Trouble> m_trouble;
    int m_episodes = 0;
    QSet<QString> m_toldInEpisode; // takeNotices(): told in the episode in force
    QStringList m_notices;         // told, not yet taken
    QSet<QString> m_damageTold;    // the damaged rows told of; an empty name for the table
    QObject m_context;             // the retry timer goes with the book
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
    // Told once of each damaged row, and once in each episode of failures to keep while the
    // window keeps state.
    std::function<void(const QString&)> tell;
};
std::shared_ptr<StoreCursorShelf> bookShelf(ShelfOwner owner);

} // namespace talvex::windows
