#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// Instrument definition (PRC) files: one per instrument model and firmware version, in the
// program folder, read-only. Their names and sections.
namespace talvex::app {

Q_DECLARE_LOGGING_CATEGORY(lcPrc)

// A record section: its name in brackets opens it ("[Filter Data]"), "[End " + name + "]"
// closes it, and its entries are the column names of the records of `kind`.
struct PrcSection {
    QStringView name;
    int kind;
};

// How one instrument model names and reads its PRC file (a column of the model registry,
// app/models/modelprofile.h).
struct PrcModel {
    QStringView prefix; // the file name before the version, "VQ5120FRM"; 6650: "VQ6650N" or "VQ6650S"
    QStringView altPrefix;
    bool anyLengthBeforePoint; // the 3350's versions may have any number of characters before the point
    bool readsByPath;          // the 6610 and 6650 readers are given the file's full path
    bool storesSectionCounts;  // the 6650 reader keeps each section's entry count
    std::span<const PrcSection> sections;            // in reading order
    std::span<const PrcSection> dichotomousSections; // the 5125 when its instrument is dichotomous
};

// The PRC naming of a model string's profile, or nullptr for an unknown model text.
const PrcModel* findPrcModel(QStringView model);

// The markers of the register section.
inline constexpr QStringView kPrcListOpener = u"[PRC List]";
inline constexpr QStringView kPrcListCloser = u"[End PRC List]";

QString prcSectionOpener(QStringView name);
QString prcSectionCloser(QStringView name);

// Whether `version` has the form of a PRC version: one character, a point and three
// characters (with `anyLengthBeforePoint`, any number before the point), and nothing that
// could lead out of the program folder or widen a file search: no path separator, no "..",
// no wildcard, no control character. Versions come from instruments and data files.
bool isPrcVersion(const QString& version, bool anyLengthBeforePoint);

// The full path of the PRC file with `prefix` and `version` (blanks around the version
// removed), or an empty text when the version does not have the form of a version.
QString prcFilePath(const QString& prefix, const QString& version, bool anyLengthBeforePoint);

// The search pattern of a model's PRC files: the prefix, then "?.???" ("*.???" for any
// number of characters before the point).
QString prcNamePattern(const QString& prefix, bool anyLengthBeforePoint);

// The bare names of the plain files of the program folder (no folders, no hidden files)
// that match `pattern` ("?" one character, "*" any run, case-insensitive), by name.
QStringList findPrcFiles(const QString& pattern);

} // namespace talvex::app
