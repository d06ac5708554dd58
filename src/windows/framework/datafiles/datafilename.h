#pragma once

#include "windows/framework/profile/windowprofile.h"

#include <QString>
#include <QStringList>

// Where a saved data file goes: its path in the save folder and its number. A press of
// ID_Save gives every kind it saves one number, above every number of the instrument's
// files already in the folder, so that no save replaces an earlier file.
namespace talvex::windows {

// The folder joined with a file name. A folder that ends with "/" or "\" gets no second
// separator; an empty folder gives the bare name.
QString dataFilePath(const QString& folder, const QString& fileName);

// The number a file name carries under the numbering rule, for the instrument's serial
// (sanitised as in dataFileName): the digits right after the serial and one letter (or, for
// AfterFirstCapitalS, after the first "S"), in a name of the form serial, letter, digits,
// anything, ".TXT" (case-insensitive, as the folder's listing matches). None for every other
// name, and for a number too long to be one the program wrote.
std::optional<qint64> dataFileNumberOf(const QString& fileName, const QString& instrumentSerial,
                                       FileNumbering rule);

// The number of the next save: one above the greatest number among the folder's entries
// (1 when there is none).
qint64 nextDataFileNumber(const QStringList& folderEntries, const QString& instrumentSerial,
                          FileNumbering rule);

// The next number at which none of the kinds' letters gives a name that is already among the
// folder's entries (compared without case): what an unattended save takes, which must never
// replace a file.
qint64 nextFreeDataFileNumber(const QStringList& folderEntries, const QString& instrumentSerial,
                              const QList<QChar>& letters, FileNumbering rule);

// The names of the plain files in the folder (the current folder when empty), for the
// numbering above.
QStringList dataFolderEntries(const QString& folder);

// One file of a press of ID_Save.
struct PlannedDataFile {
    int kind = -1;
    QString path;        // the proposed name in the save folder
    QString dialogTitle; // the save dialog's title
    QString lineOne;
};

// The files a press of ID_Save writes, in the order the window saves its kinds, all with one
// number: above the instrument's files among the folder's entries, and unattended also free
// for every kind's letter. `version` is the window's version for line 1.
QList<PlannedDataFile> planDataFileSave(const WindowProfile& profile, const QString& folder,
                                        const QStringList& folderEntries, const QString& instrumentSerial,
                                        const QString& version, bool unattended);

} // namespace talvex::windows
