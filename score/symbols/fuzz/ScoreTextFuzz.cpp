// Untrusted bytes as the text of a score text or a staff name: both come from projects
// received from others. The text is cut into runs (lines and glyph escapes) and split as a
// staff name; every run must lie inside the text, every escape name one character.
#include "score/elements/ScTextEl.h"
#include "score/elements/SysName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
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
