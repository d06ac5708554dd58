/*
 * Selects a window's PRC file from the program folder. listPrcFiles lists plain files and keeps
 * those matching a case-insensitive wildcard pattern. PrcChoiceRule then picks the file named
 * prefix plus firmware, or else the greatest version part, compared as numbers only when both
 * parts are plain decimals. chosenPrcPath turns a choice into a path through the app's PRC file
 * rules.
 */
#include "windows/framework/identify/prcchoice.h"

#include "app/prcfile.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace talvex::windows {

namespace {

bool sameLetter(QChar a, QChar b) {
    // Equal characters match at once; otherwise their case-folded forms are compared.
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Digits with at most one point between digits: the only texts a version compares as a number.
std::optional<double> versionNumber(const QString& text) {
    int points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            // A second point, a leading point or a trailing point makes the text non-numeric, so
            // "1.", ".5" and "1.2.3" compare as text.
            if (++points > 1 || i == 0 || i + 1 == text.size())
                return std::nullopt;
        } else if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    if (text.isEmpty())
        return std::nullopt;
    // The C locale parses "." as the decimal point whatever the user's locale.
    return QLocale::c().toDouble(text);
}

} // namespace

bool matchesNamePattern(const QString& name, const QString& pattern) {
    // Iterative match with one back-tracking point for the last "*": linear in practice.
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || (pattern[p] != u'*' && sameLetter(pattern[p], name[n])))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // On a mismatch after a star, the star takes one more name character and matching
            // resumes just after it. For example, "a*c" against "abxc" retries until the star
            // covers "bx".
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

QStringList prcSearch(const QStringList& listing, const QString& pattern) {
    QStringList found;
    for (const QString& name : listing)
        if (matchesNamePattern(name, pattern))
            found << name;
    return found;
}

QStringList listPrcFiles(const QString& pattern) {
    const QDir folder(platform::programFolder());
    return prcSearch(folder.entryList(QDir::Files, QDir::Unsorted), pattern);
}

int comparePrcVersions(const QString& a, const QString& b) {
    const std::optional<double> x = versionNumber(a);
    const std::optional<double> y = versionNumber(b);
    // Equal values fall through to text, so "1.0" and "1.00" differ and only identical texts
    // return zero.
    if (x && y && *x != *y)
        return *x < *y ? -1 : 1;
    return a.compare(b); // by character codes
}

PrcChoice PrcChoiceRule(const QStringList& found, const QString& prefix, const QString& firmware) {
    PrcChoice choice;
    choice.firmwareVersion = firmware;
    if (found.isEmpty())
        return choice;
    const QString exact = prefix + firmware;
    if (found.contains(exact)) {
        choice.outcome = PrcChoice::Outcome::Exact;
        choice.fileName = exact;
        choice.version = exact.mid(prefix.size());
        return choice;
    }
    // Walked in text order: where number and text order disagree between three versions,
    // the listing's order could otherwise decide which one is the greatest.
    QStringList names = found;
    std::sort(names.begin(), names.end());
    QString best = names.first();
    for (const QString& name : names)
        if (comparePrcVersions(name.mid(prefix.size()), best.mid(prefix.size())) > 0)
            best = name;
    choice.outcome = PrcChoice::Outcome::Mismatch;
    choice.fileName = best;
    choice.version = best.mid(prefix.size());
    return choice;
}

QString chosenPrcPath(const QString& prefix, const PrcChoice& choice, bool anyLengthBeforePoint) {
    // A NoValidPrc choice gives an empty path without consulting prcFilePath; any other outcome is
    // left to prcFilePath.
    if (choice.outcome == PrcChoice::Outcome::NoValidPrc)
        return {};
    return app::prcFilePath(prefix, choice.version, anyLengthBeforePoint);
}

} // namespace talvex::windows
