// Texts that views wrap and shorten come from outside (names, messages, translations):
// whatever the bytes, in word and in character wrap, the layout ends with non-empty lines
// that are pieces of the text, and shortening keeps its rules.
#include "platform/raster/Fonts.h"
#include "ui/controls/UTextLines.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size < 2)
        return 0;
    static const bool once = (raster::setTestFontMode(true), true);
    (void)once;
    const bool japanese = data[0] & 1;
    const int32_t width = int32_t(data[1]) - 16; // narrower than one character too
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    UFont::setLanguageForTests(japanese ? "jp" : "en");

    const UFont font(0, 12);
    UTextLines lines(text.c_str(), URect(0, 0, width, 10), font);
    const size_t length = std::strlen(text.c_str());
    size_t used = 0;
    for (int32_t i = 0; i < lines.getCount(); ++i) {
        const char* line = lines.lineAt(i);
        const size_t n = std::strlen(line);
        if (n == 0 || n > length)
            std::abort();
        used += n;
    }
    if (used > length || (lines.getCount() > 0 && lines.getLineHeight() <= 0))
        std::abort();

    auto* bitmap = new UBitmap(UPoint(8, 8));
    auto* port = new UOffscreen(bitmap);
    port->setFont(font);
    CmStr shortened(text.c_str());
    const int32_t before = shortened.length();
    shortenTextToWidth(*port, shortened, URect(0, 0, width * 4, 10));
    const int32_t after = shortened.length();
    if (after > before || (after != before && (japanese || before < 8 || before > 250 || after < 7)))
        std::abort();
    port->release();
    bitmap->release();
    UFont::setLanguageForTests(nullptr);
    return 0;
}
