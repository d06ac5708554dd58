#pragma once

#include "platform/db/database.h"
#include "windows/framework/storecursor.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The program's store book: where each instrument's record kinds were left by the program's
// downloads (StoreCursor), kept in the settings database's table "StoreState", one row per
// model, instrument and kind, so that a Continue in a new window, or after the program was
// started again, begins from what the last window learned. Only the download, the Storage
// Pointers read and the storage tools change it, through a window's StoreCursors.
//
// An instrument is its serial number ("serial 12345"); a model that has none, or a window
// whose serial read was lost, takes the instrument last kept through its connection, else
// the connection itself ("connection <key>").
//
//   StoreBook book(app::settingsDb().database());
//   setStoreBook(&book);                       // every window's cursors are kept in it
namespace talvex::windows {

class StoreBook {
public:
    explicit StoreBook(platform::Database db);

    enum class Found { Nothing, Kept, Damaged };
    struct Entry {
        Found found = Found::Nothing;
        StoreCursor cursor; // Damaged: a pointer not known
        // What the operator is told of a damaged row or table, the first time only.
        std::optional<QString> notice;
    };

    // Nothing kept: a fresh cursor. A row that does not parse, or a table that cannot be
    // read, is damaged: not known (the row is written anew as such, so that it stays not
    // known without being reported again).
    Entry read(const QString& model, const QString& instrument, int key);
    // Each write is one transaction. A failure is logged; its notice is given once.
    std::optional<QString> write(const QString& model, const QString& instrument, const QString& connection,
                                 int key, const StoreCursor& cursor);
    // Every kind of the instrument when `keys` is none.
    std::optional<QString> forget(const QString& model, const QString& instrument,
                                  const std::optional<QList<int>>& keys);
    // The instrument kept last through the connection, if any.
    std::optional<QString> instrumentOn(const QString& model, const QString& connection);

private:
    void ensureTable();
    std::optional<QString> failedOnce(const char* what, const QString& reason);

    platform::Database m_db;
    bool m_tableReady = false;
    bool m_failureTold = false;
    // The damaged rows told of (model, instrument and key); an empty name for the table.
    QSet<QString> m_damageTold;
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
