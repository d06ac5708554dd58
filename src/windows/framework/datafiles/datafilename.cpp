/*
 * Reads the number a data file's name carries for an instrument's serial, and picks the number and
 * paths of the next save. NumberReader builds one pattern from the serial and the numbering rule,
 * then takes the digits out of each matching name. nextDataFileNumber goes one past the greatest
 * number found. nextFreeDataFileNumber then steps on from there until no kind's letter gives a
 * name already in the folder. planDataFileSave gathers the saved kinds that have a letter and
 * gives them all that one number.
 */
#include "windows/framework/datafiles/datafilename.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace talvex::windows {

namespace {

// A number with more digits than this was never written by a save; it could not be
// counted past anyway.
constexpr qsizetype kMaxNumberDigits = 18;

// The names of the instrument's data files and where their number stands in them. The
// form is matched, not a wildcard: "12345notes.TXT" and another serial's files count nothing.
class NumberReader {
public:
    NumberReader(const QString& instrumentSerial, FileNumbering rule) : m_rule(rule) {
        // Escaped so that characters in the serial match themselves rather than acting as pattern
        // syntax.
        const QString serial = QRegularExpression::escape(sanitisedSerial(instrumentSerial));
        // The first form accepts any name that starts with the serial, leaving the digits to
        // numberOf. The second needs one letter right after the serial, captures the digits, and
        // then allows only a non-digit before the rest. For serial "12345", "12345F0012b.txt"
        // captures "0012", and "12345notes.TXT" fails.
        const QString form = rule == FileNumbering::AfterFirstCapitalS
                                 ? QStringLiteral("^%1.*\\.TXT$")
                                 : QStringLiteral("^%1[A-Za-z]([0-9]+)(?:[^0-9].*)?\\.TXT$");
        m_form = QRegularExpression(form.arg(serial), QRegularExpression::CaseInsensitiveOption |
                                                          QRegularExpression::DotMatchesEverythingOption);
    }

    std::optional<qint64> numberOf(const QString& fileName) const {
        const QRegularExpressionMatch match = m_form.match(fileName);
        if (!match.hasMatch())
            return std::nullopt;
        QString digits;
        if (m_rule == FileNumbering::AfterFirstCapitalS) {
            // Without a capital "S" the number is read from the name's first character on, so
            // that the serial's own digits count.
            const qsizetype start = fileName.indexOf(u'S') + 1;
            qsizetype end = start;
            while (end < fileName.size() && fileName[end] >= u'0' && fileName[end] <= u'9')
                ++end;
            digits = fileName.mid(start, end - start);
        } else {
            digits = match.captured(1);
        }
        // Leading zeros are dropped before the length check, so "0042" counts as 42 and zeros do
        // not use up the 18-digit limit.
        qsizetype first = 0;
        while (first < digits.size() && digits[first] == u'0')
            ++first;
        digits = digits.mid(first);
        if (digits.size() > kMaxNumberDigits)
            return std::nullopt;
        if (digits.isEmpty())
            return first > 0 ? std::optional<qint64>(0) : std::nullopt;
        return digits.toLongLong();
    }

private:
    FileNumbering m_rule;
    QRegularExpression m_form;
};

} // namespace

QString dataFilePath(const QString& folder, const QString& fileName) {
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + fileName;
    // QDir joins with "/".
    return QDir(folder).filePath(fileName);
}

std::optional<qint64> dataFileNumberOf(const QString& fileName, const QString& instrumentSerial,
                                       FileNumbering rule) {
    return NumberReader(instrumentSerial, rule).numberOf(fileName);
}

qint64 nextDataFileNumber(const QStringList& folderEntries, const QString& instrumentSerial,
                          FileNumbering rule) {
    const NumberReader reader(instrumentSerial, rule);
    qint64 greatest = 0;
    for (const QString& entry : folderEntries)
        greatest = std::max(greatest, reader.numberOf(entry).value_or(0));
    return greatest + 1;
}

qint64 nextFreeDataFileNumber(const QStringList& folderEntries, const QString& instrumentSerial,
                              const QList<QChar>& letters, FileNumbering rule) {
    QSet<QString> taken;
    // Names are stored case-folded so that the lookups below ignore case, as numberOf's pattern
    // does.
    for (const QString& entry : folderEntries)
        taken.insert(entry.toCaseFolded());
    // The search starts from the ordinary next number, so the free number is never below it.
    qint64 number = nextDataFileNumber(folderEntries, instrumentSerial, rule);
    const auto isTaken = [&](qint64 candidate) {
        return std::any_of(letters.begin(), letters.end(), [&](QChar letter) {
            return taken.contains(dataFileName(instrumentSerial, letter, candidate).toCaseFolded());
        });
    };
    // Ends: every step passes one more of the finitely many taken names.
    while (isTaken(number))
        ++number;
    return number;
}

QList<PlannedDataFile> planDataFileSave(const WindowProfile& profile, const QString& folder,
                                        const QStringList& folderEntries, const QString& instrumentSerial,
                                        const QString& version, bool unattended) {
    QList<const RecordKind*> kinds;
    QList<QChar> letters;
    // Kinds come in the profile's save order; kinds the profile does not find, and kinds without a
    // file letter, are skipped.
    for (int k : profile.coverage.save) {
        if (const RecordKind* kind = findKind(profile, k); kind && !kind->dataFileLetter.isNull()) {
            kinds << kind;
            letters << kind->dataFileLetter;
        }
    }
    // An attended save takes the next number even if some letter's name at that number already
    // exists; only an unattended save checks every letter.
    const qint64 number =
        unattended ? nextFreeDataFileNumber(folderEntries, instrumentSerial, letters, profile.fileNumbering)
                   : nextDataFileNumber(folderEntries, instrumentSerial, profile.fileNumbering);
    QList<PlannedDataFile> files;
    for (const RecordKind* kind : kinds) {
        files << PlannedDataFile{
            .kind = kind->k,
            .path = dataFilePath(folder, dataFileName(instrumentSerial, kind->dataFileLetter, number)),
            .dialogTitle = kind->saveTitle,
            .lineOne = dataFileLineOne(profile, *kind, version),
        };
    }
    return files;
}

QStringList dataFolderEntries(const QString& folder) {
    // QDir::Files lists plain files only, not folders, sorted by name.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return dir.entryList(QDir::Files, QDir::Name);
}

} // namespace talvex::windows
