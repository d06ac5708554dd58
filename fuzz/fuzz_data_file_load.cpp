// A loaded data file on arbitrary bytes, for every model's window: a load or a refusal that
// says why, never a crash. A load holds no cell with a separator or a line end, and writing
// what was loaded gives a file that loads the same again.
#include "app/prcfile.h"
#include "fuzzcheck.h"
#include "windows/framework/datafiles/datafilecontent.h"

#include <cstddef>
#include <cstdint>

using namespace talvex::windows;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Byte 0 picks the window; the rest is the file.
    const QList<WindowProfile>& profiles = windowProfiles();
    const WindowProfile& profile = profiles[data[0] % profiles.size()];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const DataFileContents contents = parseDataFile(profile, bytes);

    if (!contents.loaded()) {
        fuzzCheck(contents.message == profile.refusalText);
        fuzzCheck(contents.rows.isEmpty() && contents.names.isEmpty());
        return 0;
    }
    const RecordKind* kind = findKind(profile, contents.kind);
    fuzzCheck(kind != nullptr && kind->grid >= 0);
    fuzzCheck(!(contents.olderFile && contents.hasNamesLine));
    if (contents.prcVersion)
        fuzzCheck(contents.olderFile && talvex::app::isPrcVersion(*contents.prcVersion, true));
    const auto clean = [](const QStringList& cells) {
        for (const QString& cell : cells)
            if (cell.contains(u',') || cell.contains(u'\t') || cell.contains(u'\r'))
                return false;
        return !cells.isEmpty();
    };
    if (contents.hasNamesLine)
        fuzzCheck(clean(contents.names));
    for (const QStringList& row : contents.rows)
        fuzzCheck(clean(row));

    // A kind the window saves: written back under the window's own line 1, it loads the same.
    if (contents.hasNamesLine && !kind->dataFileTag.isEmpty()) {
        const QString lineOne = dataFileLineOne(profile, *kind, QStringLiteral("1.000"));
        const DataFileContents again =
            parseDataFile(profile, dataFileBytes(lineOne, contents.names, contents.rows));
        fuzzCheck(again.loaded() && again.kind == contents.kind);
        fuzzCheck(again.names == contents.names && again.rows == contents.rows);
    }
    return 0;
}
