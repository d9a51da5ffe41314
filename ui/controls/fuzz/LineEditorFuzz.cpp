// What a text field takes comes from the user and from other programs' clipboards: random
// scripts of typed characters, editing keys, clicks, drags and pastes keep the editor's
// rules, whatever the bytes. The text never passes its bound and never holds a control
// character other than tab, the selection stays inside the text, the caret inside the box
// once the line is wider than it, and drawing never leaves the box.
#include "platform/raster/Fonts.h"
#include "ui/controls/ULineEditor.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UOffscreen.h"
#include "ui/windows/UKeyCode.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using lumetra::ULineEditor;

void check(const ULineEditor& e)
{
    const int32_t n = e.getLength();
    if (n < 0 || n > ULineEditor::kMaxLength)
        std::abort();
    for (unsigned char c : e.getText())
        if (c < 0x20 && c != '\t')
            std::abort();
    const int32_t s = e.getSelectionStart(), t = e.getSelectionEnd(), caret = e.getCaret();
    if (s < 0 || s > t || t > n || caret < s || caret > t)
        std::abort();
    if (e.xOf(0) > e.xOf(n))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size < 2)
        return 0;
    static const bool once = (raster::setTestFontMode(true), true);
    (void)once;
    ULineEditor e;
    // Widths of 0 (characters a font lacks) up to wide ones, chosen by the first byte.
    const uint8_t widthSeed = data[0];
    e.setWidthFunction([widthSeed](unsigned char c) { return int32_t((c ^ widthSeed) % 9); });
    const int32_t boxWidth = int32_t(data[1]) + 1;
    e.setBox(URect(5, 2, 5 + boxWidth, 16));
    e.setAscent(10);
    e.activate(true, 0);
    size_t i = 2;
    int32_t now = 0;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const uint8_t op = next();
        const uint8_t arg = next();
        switch (op % 10) {
        case 0: e.key(arg, 0, false); break;
        case 1: e.key(0, uint8_t(arg % UKeyCode::kNamedKeyCount), (op & 0x10) != 0); break;
        case 2: e.click(int32_t(arg) - 20, (op & 0x10) != 0, (op & 0x20) != 0); break;
        case 3: e.drag(int32_t(arg) * 3 - 100); break;
        case 4: {
            // A paste of the next bytes; now and then a huge one against the bound.
            const size_t n = std::min<size_t>(arg, size - i);
            std::string text(reinterpret_cast<const char*>(data + i), n);
            i += n;
            if (op & 0x80)
                text.append(size_t(ULineEditor::kMaxLength - 3), 'w');
            e.insert(text);
            break;
        }
        case 5: e.setSelection(int32_t(int8_t(arg)) * 3, int32_t(int8_t(next())) * 200); break;
        case 6: e.deleteSelection(); break;
        case 7: e.idle(now += arg * 5); break;
        case 8: e.setAlignment(int32_t(arg % 3) - 1); break;
        case 9: {
            auto* bitmap = new UBitmap(UPoint(64, 20));
            auto* port = new UOffscreen(bitmap);
            e.draw(*port);
            port->release();
            bitmap->release();
            break;
        }
        }
        check(e);
        if (e.getLength() > 0 && boxWidth > 2 && e.xOf(0) <= 5 && e.getScroll() > 0) {
            const int32_t x = e.xOf(e.getCaret());
            if (x < 5 || x > 5 + boxWidth)
                std::abort();
        }
    }
    return 0;
}
