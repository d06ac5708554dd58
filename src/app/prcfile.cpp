/*
 * Builds and checks the names of PRC files: the section markers, the form of a version, the full
 * path of a model's file in the program folder, and the search pattern and listing of a model's
 * files. prcFilePath trims the version and checks it with isPrcVersion before joining it to the
 * prefix, so a version of the wrong form yields an empty path and never a file name.
 */
#include "app/prcfile.h"

#include "app/models/modelprofile.h"
#include "platform/programfolder.h"

#include <QDir>

namespace talvex::app {

Q_LOGGING_CATEGORY(lcPrc, "talvex.prc", QtWarningMsg)

const PrcModel* findPrcModel(QStringView model) {
    const ModelProfile* profile = findModelProfile(model);
    // An unknown model gives nullptr; a known one gives a pointer into its profile's own prc
    // member.
    return profile ? &profile->prc : nullptr;
}

QString prcSectionOpener(QStringView name) {
    return u'[' + name.toString() + u']';
}

QString prcSectionCloser(QStringView name) {
    return QStringLiteral("[End ") + name.toString() + u']';
}

bool isPrcVersion(const QString& version, bool anyLengthBeforePoint) {
    // The point must stand four from the end, which leaves exactly three characters after it:
    // "1.234" has size 5, so point is 1; a text shorter than four characters gives a negative
    // index and fails.
    const qsizetype point = version.size() - 4;
    if (point < 0 || version[point] != u'.')
        return false;
    // Without anyLengthBeforePoint only one character may come before the point, so "12.345"
    // (point 2) fails while "1.234" passes.
    if (!anyLengthBeforePoint && point != 1)
        return false;
    if (version.contains(u".."))
        return false;
    for (QChar ch : version)
        if (ch.unicode() < 0x20 || ch == u'/' || ch == u'\\' || ch == u'*' || ch == u'?')
            return false;
    return true;
}

namespace {

// Removes blanks (only blanks, not other white space) from both ends.
QString trimBlanks(const QString& text) {
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

} // namespace

QString prcFilePath(const QString& prefix, const QString& version, bool anyLengthBeforePoint) {
    const QString trimmed = trimBlanks(version);
    if (!isPrcVersion(trimmed, anyLengthBeforePoint))
        return {};
    return platform::programFile(prefix + trimmed);
}

QString prcNamePattern(const QString& prefix, bool anyLengthBeforePoint) {
    return prefix + (anyLengthBeforePoint ? QStringLiteral("*.???") : QStringLiteral("?.???"));
}

QStringList findPrcFiles(const QString& pattern) {
    QDir folder(platform::programFolder());
    return folder.entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace talvex::app
