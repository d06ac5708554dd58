#pragma once

#include <QString>
#include <stdexcept>

// Failures of the settings database engine. Every operation that fails throws a DbError
// carrying an error number; callers test the numbers below (the first four decide the
// start-up upgrade and the callers' error paths) and show the description to the operator.
namespace talvex::platform {

namespace dberr {
inline constexpr int ObjectNotSet = 91;        // a cursor or database that was never opened
inline constexpr int InvalidUseOfNull = 94;    // a column without value read into a plain field
inline constexpr int Overflow = 6;             // a column value too large for the field it is read into
inline constexpr int EngineFailure = 3000;     // any other failure the engine reports
inline constexpr int TableExists = 3010;       // appending a table definition whose name is taken
inline constexpr int UpdateWithoutEdit = 3020; // setting a value or storing without AddNew or Edit
inline constexpr int NoCurrentRow = 3021;      // empty cursor, or moved past its first or last row
inline constexpr int FileNotFound = 3024;      // opening a database file that does not exist
inline constexpr int DiskFull = 3026;          // no room left on the disk
inline constexpr int ReadOnlyCursor = 3027;    // changing a row through a read-only cursor
inline constexpr int DiskError = 3043;         // the disk or the file system failed
inline constexpr int InvalidPath = 3044;       // the folder of the database does not exist
inline constexpr int NotADatabase = 3049;      // the file is not a database, or it is damaged
inline constexpr int CannotWrite = 3051;       // the file or its folder cannot be written
inline constexpr int TableNotFound = 3078;     // opening a cursor on a table that does not exist
inline constexpr int InvalidName = 3125;       // an empty table or column name
inline constexpr int ValueTooLong = 3163;      // text longer than a Text column holds
inline constexpr int RowDeleted = 3167;        // the current row was deleted
inline constexpr int AlreadyExists = 3204;     // creating a database whose file exists
inline constexpr int Locked = 3260;            // another program holds a lock on the file
inline constexpr int NoSuchItem = 3265;        // no column or table of that name
inline constexpr int ZeroLength = 3315;        // "" in a Text column that does not allow it
inline constexpr int NumericOverflow = 3349;   // a number out of a numeric column's range
inline constexpr int NameInUse = 3367;         // appending a column whose name is taken
inline constexpr int ObjectClosed = 3420;      // using a database or cursor after its Close
inline constexpr int ConversionError = 3421;   // a value that cannot become the column's type
} // namespace dberr

class DbError : public std::runtime_error {
public:
    DbError(int number, const QString& description);

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    // "Error <number>: <description>", the text shown to the operator.
    QString message() const;

private:
    int number_;
    QString description_;
};

} // namespace talvex::platform
