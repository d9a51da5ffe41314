// Skins come from users: any bytes must parse or fail cleanly, and resolving what parsed
// (size expressions that refer to each other) must end.
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerSkin(), true);
    (void)registered;
    if (size > (1 << 20))
        return 0;
    UIDescriptionParser parser(reinterpret_cast<const char*>(data), int32_t(size));
    if (parser.parse(nullptr))
        if (UIDescription* description = parser.takeDescription())
            description->release();
    return 0;
}
