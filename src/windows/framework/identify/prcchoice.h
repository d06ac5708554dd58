#pragma once

#include <QString>
#include <QStringList>

// Choosing a window's PRC file: the search over the program folder's listing and the
// choice by firmware version. Pure functions, so the window and its tests share them.
namespace talvex::windows {

// Whether `name` matches `pattern` as a file search would: letter case does not count,
// "?" is exactly one character, "*" any run of characters.
bool matchesNamePattern(const QString& name, const QString& pattern);

// The names of `listing` that match `pattern`, in the listing's order.
QStringList prcSearch(const QStringList& listing, const QString& pattern);

// The plain files of the program folder that match `pattern` ("VQ5125?.???"), in the order
// the folder lists them: Display keeps that order in its list.
QStringList listPrcFiles(const QString& pattern);

// Compares two PRC version parts: as numbers when both are numbers ("10.000" is greater
// than "9.500"), otherwise as text by character codes. Numbers of equal value compare as
// text, so that only equal texts are equal. Negative, zero or positive.
int comparePrcVersions(const QString& a, const QString& b);

struct PrcChoice {
    enum class Outcome {
        NoValidPrc, // no file found: the window fails with "No Valid PRC Found!!"
        Exact,      // a file is named exactly prefix & firmware version
        Mismatch,   // none is: the greatest version is used, and the mismatch is reported
    };
    Outcome outcome = Outcome::NoValidPrc;
    QString firmwareVersion; // the firmware value as text
    QString version;         // the chosen file's version part; empty with NoValidPrc
    QString fileName;        // the chosen file's name
};

// Chooses among the found PRC file names (each prefix & version part): the one named
// exactly prefix & firmware (letter case counts), else the one with the greatest version
// part. The greatest does not depend on the order of `found`.
PrcChoice PrcChoiceRule(const QStringList& found, const QString& prefix, const QString& firmware);

// The full path of the chosen file in the program folder, or an empty text when its
// version part does not have the form of a version (then no file is read).
QString chosenPrcPath(const QString& prefix, const PrcChoice& choice, bool anyLengthBeforePoint);

} // namespace talvex::windows
