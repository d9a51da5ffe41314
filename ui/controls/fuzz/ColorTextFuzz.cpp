// A colour typed as text is outside input: whatever the bytes, the value ends inside
// 0..0xFFFFFF, an unreadable text leaves it alone, and what it shows reads back to itself.
#include "ui/controls/UColorValue.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    const std::string text(reinterpret_cast<const char*>(data), size);
    UColorValue color;
    color.setValue(0x123456);
    color.setString(text.c_str());
    const int32_t v = color.getValue();
    if (v < 0 || v > UColorValue::kMaxColor)
        std::abort();
    if (!UColorValue::parse(text.c_str()) && v != 0x123456)
        std::abort();
    // The whole bytes, zeros included, go through the bounded reader too.
    (void)UColorValue::parse(text);
    CmStr shown;
    color.getString(shown);
    UColorValue again;
    again.setString(shown.text());
    if (again.getValue() != v)
        std::abort();
    return 0;
}
