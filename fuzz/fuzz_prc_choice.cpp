// The PRC search and choice and the serial text on arbitrary names and instrument texts:
// the search keeps only names of the pattern, the choice is one of the names found and does
// not depend on their order, and no serial text can lead out of a folder.
#include "fuzzcheck.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/identify/prcchoice.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Lines: the pattern, the firmware value, the serial text, then the folder listing.
    const QStringList lines =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split(u'\n');
    if (lines.size() < 3)
        return 0;
    const QString& pattern = lines[0];
    const QString prefix = pattern.left(pattern.indexOf(u'?') < 0 ? pattern.size() : pattern.indexOf(u'?'));
    const QStringList listing = lines.mid(3, 64);

    const QStringList found = talvex::windows::prcSearch(listing, pattern);
    for (const QString& name : found)
        fuzzCheck(listing.contains(name) && talvex::windows::matchesNamePattern(name, pattern));

    const talvex::windows::PrcChoice choice = talvex::windows::PrcChoiceRule(found, prefix, lines[1]);
    QStringList reversed = found;
    std::reverse(reversed.begin(), reversed.end());
    const talvex::windows::PrcChoice again = talvex::windows::PrcChoiceRule(reversed, prefix, lines[1]);
    fuzzCheck(choice.fileName == again.fileName && choice.outcome == again.outcome);
    if (!found.isEmpty())
        fuzzCheck(found.contains(choice.fileName));

    const QString serial =
        talvex::windows::serialFromRegister(QStringLiteral("OK"), lines[2], QStringLiteral("0000"));
    fuzzCheck(!serial.contains(u'/') && !serial.contains(u'\\') && !serial.contains(u"..") &&
              !serial.contains(u'*') && !serial.contains(u'?'));
    for (QChar c : serial)
        fuzzCheck(c.unicode() >= 0x20);
    return 0;
}
