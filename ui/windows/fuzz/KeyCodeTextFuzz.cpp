// Key texts from key-command files and menus: UKeyCode::parse (English and translated
// names) and UController::textToModifiers take any bytes; a parsed key reads back as a
// text that parses to an equal key.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

using lumetra::UController;
using lumetra::UKeyCode;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str(); // up to the first zero byte, as C texts end

    const uint32_t bits = UController::textToModifiers(c);
    if (bits & ~0xFu)
        std::abort();

    for (bool translated : {false, true}) {
        UKeyCode key;
        key.parse(c, translated);
        if (key.virtualKey >= UKeyCode::kNamedKeyCount)
            std::abort();
        if (key.modifiers & ~0xFu)
            std::abort();
        UKeyCode unpacked;
        unpacked.fromInt(key.toInt());
        if (!unpacked.equals(key))
            std::abort();
        // What reads back as a text parses to the same key. Characters that are modifier
        // words or the separator of the form do not survive a round trip on their own.
        const std::string shown = key.getText(translated);
        if (!shown.empty() && key.virtualKey != 0) {
            UKeyCode again;
            again.parse(shown.c_str(), translated);
            if (!again.equals(key))
                std::abort();
        }
        std::string modifiersOnly;
        key.getText(modifiersOnly, translated, true);
    }
    return 0;
}
