#pragma once

#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/report/headings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The bytes of a saved data file and what a window takes from a loaded one. A data file is
// Windows-1252 text, every line ended by CR LF: line 1 names the model, the version and the
// kind ("5120FRM 1.300 F D"), line 2 the column names, then one line per record; the cells
// of a line are separated by ",".
namespace talvex::windows {

// The whole file: line 1, the names line, one line per row; cells joined by "," unchanged
// (a cell holding "," or a Tab comes back as several cells).
QByteArray dataFileBytes(const QString& lineOne, const QStringList& names, const QList<QStringList>& rows);

// The cells of one line of a file: "," and Tab both separate cells.
QStringList dataFileCells(const QString& line);

enum class DataFileLoad {
    Loaded,
    NotThisWindow,   // line 1 names no kind of the window
    KindWithoutGrid, // line 1 names a kind the window has no grid for
    Unreadable,      // missing, not a regular file, too large or unreadable
};

struct DataFileContents {
    DataFileLoad result = DataFileLoad::NotThisWindow;
    QString message; // the refusal text, or what is wrong with the file; empty when loaded
    int kind = -1;
    // An older file, with no names line: its records start at line 2.
    bool olderFile = false;
    // An older file's PRC version: characters 5 to 10 of line 1 without blanks, only when
    // that has the form of a version (never for a file whose line 1 is a title line).
    std::optional<QString> prcVersion;
    bool hasNamesLine = false;
    QStringList names;
    QList<QStringList> rows;

    bool loaded() const { return result == DataFileLoad::Loaded; }
};

// What a window of the profile takes from the file's bytes. In a window that knows older
// files, line 2 is the names line when " D" stands in line 1 at its second character or
// later, as it does in the title lines "Filter Data" and "Interval Data"; a window whose
// profile says so takes a file headed by a title line for an older one. Windows that know
// no older files always read line 2 as names. A file that ends after its names line loads
// with no records.
DataFileContents parseDataFile(const WindowProfile& profile, const QByteArray& bytes);

// Reads the file at `path` (a regular file of at most the data-file size limit) and parses it.
DataFileContents readDataFile(const WindowProfile& profile, const QString& path);

// The names row of the kind's grid after the file's rows went in, and its width: with
// records, the grid is as wide as the first record and the names come from where the window
// names a download's columns (PRC-named windows: the kind's table row; the 5110: the table
// the first record's width picks, else the names line); windows whose names come from the
// instrument take the file's names line. Without records, the names line. None: no names
// line and no records, the grid stays as it is.
std::optional<ColumnHeadings> loadedHeadings(const WindowProfile& profile, const DataFileContents& contents,
                                             const HeadingSources& sources);

} // namespace talvex::windows
