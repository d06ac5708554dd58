// The PRC file parse on arbitrary bytes, for every model's record sections: a result or a
// failure that says why, never a crash, and never more entries than a section holds.
#include "app/prcfile.h"
#include "app/prcparse.h"
#include "app/prcreader.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr const char16_t* kModels[] = {u"3310", u"3315", u"3350", u"5120FRM", u"5120D", u"5120HUB",
                                       u"5110", u"5125", u"5130", u"6630",    u"6610",  u"6650"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // Byte 0 picks the model (and the 5125's dichotomous sections); the rest is the file.
    const talvex::app::PrcModel* model = talvex::app::findPrcModel(kModels[data[0] % 12]);
    fuzzCheck(model != nullptr);
    const auto sections = (data[0] & 0x80) && !model->dichotomousSections.empty() ? model->dichotomousSections
                                                                                  : model->sections;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const talvex::app::PrcContents contents = talvex::app::parsePrcText(bytes, sections);

    fuzzCheck(contents.sections.size() <= static_cast<qsizetype>(sections.size()));
    for (qsizetype i = 0; i < contents.sections.size(); ++i) {
        const auto& read = contents.sections[i];
        fuzzCheck(read.kind == sections[static_cast<size_t>(i)].kind);
        fuzzCheck(read.entries.size() <= talvex::app::PrcHeaderTable::kColumns);
        // Only the last section read may be broken, and only when the parse failed.
        if (!read.complete)
            fuzzCheck(i == contents.sections.size() - 1 && !contents.ok());
    }
    if (contents.ok())
        fuzzCheck(contents.sections.size() == static_cast<qsizetype>(sections.size()));
    for (const QString& name : contents.registers)
        fuzzCheck(!name.contains(u'\r'));
    return 0;
}
