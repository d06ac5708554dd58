#include "app/prcfile.h"

#include "platform/programfolder.h"

#include <QDir>

namespace talvex::app {

Q_LOGGING_CATEGORY(lcPrc, "talvex.prc", QtWarningMsg)

namespace {

constexpr PrcSection kFilterInterval[] = {{u"Filter Data", 0}, {u"Interval Data", 1}};
constexpr PrcSection kFilterInput[] = {{u"Filter Data", 0}, {u"Input Data", 1}};
constexpr PrcSection kSingleFilter[] = {
    {u"Single Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kDichotFilter[] = {
    {u"Dichot Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kFilterIntervalInput[] = {
    {u"Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kCarbon[] = {
    {u"Set Point Data Screen", 0}, {u"Data Screen", 1}, {u"Calibration Screen", 2}};
constexpr PrcSection kContinuous6610[] = {{u"Cycle Data", 0}, {u"Data Logger", 1}, {u"System Log", 3}};
constexpr PrcSection kContinuous6650[] = {{u"Cycle Data", 0},
                                          {u"Data Logger", 1},
                                          {u"Flash Data", 2},
                                          {u"Analyzer Audit Data", 3},
                                          {u"Aqueous Standards Data", 4}};

const PrcModel kModels[] = {
    {u"3310", u"VQ3310", {}, false, false, false, {}, {}},
    {u"3315", u"VQ3315", {}, false, false, false, {}, {}},
    {u"3350", u"VQ3350", {}, true, false, false, {}, {}},
    {u"5120FRM", u"VQ5120FRM", {}, false, false, false, kFilterInterval, {}},
    {u"5120D", u"VQ5120D", {}, false, false, false, kFilterInterval, {}},
    {u"5120HUB", u"VQ5120HUB", {}, false, false, false, kFilterInterval, {}},
    {u"5110", u"VQ5110", {}, false, false, false, kFilterInput, {}},
    {u"5125", u"VQ5125", {}, false, false, false, kSingleFilter, kDichotFilter},
    {u"5130", u"VQ5130", {}, false, false, false, kFilterIntervalInput, {}},
    {u"6630", u"VQ6630", {}, false, false, false, kCarbon, {}},
    {u"6610", u"VQ6610", {}, false, true, false, kContinuous6610, {}},
    {u"6650", u"VQ6650N", u"VQ6650S", false, true, true, kContinuous6650, {}},
};

} // namespace

const PrcModel* findPrcModel(QStringView model) {
    for (const PrcModel& entry : kModels)
        if (entry.model == model)
            return &entry;
    return nullptr;
}

QString prcSectionOpener(QStringView name) {
    return u'[' + name.toString() + u']';
}

QString prcSectionCloser(QStringView name) {
    return QStringLiteral("[End ") + name.toString() + u']';
}

bool isPrcVersion(const QString& version, bool anyLengthBeforePoint) {
    const qsizetype point = version.size() - 4;
    if (point < 0 || version[point] != u'.')
        return false;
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
