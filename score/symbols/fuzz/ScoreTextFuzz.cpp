// Untrusted bytes as the text of a score text or a staff name, or (first byte 0xFF) as the
// project's list of bar-numbering offsets: all come from projects received from others. The
// text is cut into runs (lines and glyph escapes) and split as a staff name; every run must
// lie inside the text, every escape name one character.
#include "foundation/object/FClass.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/elements/ScTextEl.h"
#include "score/elements/SysName.h"
#include "score/model/ScoreRegistration.h"
#include "score/symbols/BarNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size > 0 && data[0] == 0xFF) {
        static const bool registered = (registerScore(), true);
        (void)registered;
        std::vector<uint8_t> bytes(data + 1, data + size);
        FMemoryStream stream(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive archive(&stream, false);
        static const FClassAllowList allowed{"CmArray", "ScBaroff"};
        archive.setClassFilter(&allowed);
        if (CmObject* list = archive.readObject("CmArray", true))
            list->release();
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t characters = 0;
    int16_t line = 0;
    for (const ScTextRun& run : splitTextRuns(text)) {
        if ((run.glyph && run.text.size() != 1) || run.line < line)
            std::abort();
        line = run.line;
        characters += run.text.size();
    }
    if (characters > size)
        std::abort();
    std::string parts[3];
    const int separators = splitStaffName(text, parts);
    if (separators < 0 || separators > 2 || parts[0].size() + parts[1].size() + parts[2].size() + size_t(separators) != size)
        std::abort();
    return 0;
}
