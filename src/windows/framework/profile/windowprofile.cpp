/*
 * Implements the profile lookups and the helpers that name and head saved data files. Each lookup
 * walks one of the profile's lists and returns a pointer to the first matching entry, or null if
 * nothing matches. These pointers point into the profile's own lists. dataFileLineOne joins the
 * model text, the cleaned version and the kind's tag. dataFileName joins the sanitised serial,
 * letter and number.
 */
#include "windows/framework/profile/windowprofile.h"

#include "platform/text.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace talvex::windows {

namespace {

// With duplicate keys, the first entry in list order wins.
template <typename T, typename Pred> const T* findIn(const QList<T>& list, Pred pred) {
    for (const T& item : list) {
        if (pred(item))
            return &item;
    }
    return nullptr;
}

} // namespace

const ToolDefinition* findTool(const WindowProfile& profile, const QString& id) {
    return findIn(profile.tools, [&](const ToolDefinition& tool) { return tool.id == id; });
}

const ToolBarLayout* findToolBar(const WindowProfile& profile, const QString& name) {
    return findIn(profile.toolBars, [&](const ToolBarLayout& bar) { return bar.name == name; });
}

const RecordKind* findKind(const WindowProfile& profile, int k) {
    return findIn(profile.kinds, [&](const RecordKind& kind) { return kind.k == k; });
}

const StateMember* findStateMember(const WindowProfile& profile, const QString& name) {
    return findIn(profile.state, [&](const StateMember& m) { return m.name == name; });
}

QStringList toolsOnNoToolBar(const WindowProfile& profile) {
    QStringList placed;
    for (const ToolBarLayout& bar : profile.toolBars)
        placed << bar.items;
    QStringList unplaced;
    for (const ToolDefinition& tool : profile.tools) {
        if (!placed.contains(tool.id))
            unplaced << tool.id;
    }
    return unplaced;
}

std::optional<int> StorageKindValue(const WindowProfile& profile, int k) {
    // Example for k = 3: KPlusOne gives 4, TwiceK gives 6, K gives 3.
    switch (profile.storageKindRule) {
    case StorageKindRule::None:
        return std::nullopt;
    case StorageKindRule::KPlusOne:
        return k + 1;
    case StorageKindRule::TwiceK:
        return 2 * k;
    case StorageKindRule::K:
        return k;
    }
    // Reached only for a rule value outside the four listed.
    return std::nullopt;
}

std::optional<int> loadKindOfLine(const WindowProfile& profile, const QString& lineOne) {
    // Title lines are tried before tags, because a title can contain another kind's tag.
    if (const std::optional<int> titled = titleLineKind(profile, lineOne))
        return titled;
    for (const RecordKind& kind : profile.kinds) {
        // The tag counts from the second character on: a line that merely starts with
        // " S" is not tagged S.
        if (!kind.loadTag.isEmpty() && lineOne.indexOf(kind.loadTag, 1) >= 1)
            return kind.k;
    }
    return std::nullopt;
}

std::optional<int> titleLineKind(const WindowProfile& profile, const QString& line) {
    for (const RecordKind& kind : profile.kinds) {
        if (!kind.titleLine.isEmpty() && line == kind.titleLine)
            return kind.k;
    }
    return std::nullopt;
}

QString dataFileVersionText(const QString& version) {
    // Accepts an optionally signed decimal with an optional exponent and surrounding blanks, such
    // as " 1.04 " or "2e1"; "1,04" fails and is returned unchanged.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!number.match(version).hasMatch())
        return version;
    // The C locale reads '.' as the decimal point whatever the system locale is.
    return platform::formatNumber(QLocale::c().toDouble(version.trimmed()), QStringLiteral("0.000"));
}

QString dataFileLineOne(const WindowProfile& profile, const RecordKind& kind, const QString& version) {
    // Control characters are removed before the number test, so a version with trailing control
    // characters can still be formatted as a number.
    return profile.dataFileModelText + dataFileVersionText(withoutControlCharacters(version)) +
           kind.dataFileTag;
}

QString withoutControlCharacters(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (QChar ch : text) {
        if (ch.category() != QChar::Other_Control)
            kept += ch;
    }
    return kept;
}

QString sanitisedSerial(const QString& serial) {
    const QString trimmedSerial = serial.trimmed();
    const bool wholeNumber =
        !trimmedSerial.isEmpty() && std::all_of(trimmedSerial.begin(), trimmedSerial.end(),
                                                [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
    // The empty serial fails the number test and comes back empty from the replacement path.
    if (wholeNumber) {
        // Formatted as the number it is: leading zeros dropped, then at least five digits.
        qsizetype first = 0;
        // Stopping one short of the end keeps a single digit: "000" becomes "0", then "00000";
        // "0042" becomes "00042"; "123456" stays as it is.
        while (first < trimmedSerial.size() - 1 && trimmedSerial[first] == u'0')
            ++first;
        return trimmedSerial.mid(first).rightJustified(5, u'0');
    }
    // This path uses the untrimmed serial. ".." is replaced first and without overlap, so "..."
    // becomes "_.".
    QString safe = serial;
    safe.replace(QStringLiteral(".."), QStringLiteral("_"));
    for (QChar& ch : safe) {
        if (ch == u'/' || ch == u'\\' || ch == u':' || ch == u'*' || ch == u'?' ||
            ch.category() == QChar::Other_Control)
            ch = u'_';
    }
    return safe;
}

QString dataFileName(const QString& instrumentSerial, QChar letter, qint64 fileNumber) {
    // Example: serial "42", letter 'F', number 7 gives "00042F7.TXT".
    return sanitisedSerial(instrumentSerial) + letter + QString::number(fileNumber) + QStringLiteral(".TXT");
}

} // namespace talvex::windows
