// "Edit Modifiers.xml" is a file a user may copy from elsewhere: any bytes must either be
// refused or leave every group with its entries and bits of the four modifier keys only;
// the modifier text parser must answer those bits for any text.
#include "framework/preferences/GEditModifiers.h"
#include "framework/preferences/PreferencesRegistration.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UController.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerPreferences(), registerDefaultEditModifiers(), true);
    (void)registered;

    const std::string text(reinterpret_cast<const char*>(data), size);
    if (UController::parseModifierText(text.c_str()) > 15)
        std::abort();

    GEditModifierPool pool(GEditModifierPool::getGlobal());
    FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    FXmlArchive archive(&stream, false);
    auto* tree = new FAttributes();
    if (archive.parseElement(GEditModifierPreference::kRootTag, *tree))
        pool.loadAttributes(*tree);
    tree->release();
    if (pool.getCount() != GEditModifierPool::getGlobal().getCount())
        std::abort();
    for (int32_t g = 0; g < pool.getCount(); ++g) {
        GEditModifiers* group = pool.getGroup(g);
        if (group->getCount() != GEditModifierPool::getGlobal().getGroup(g)->getCount())
            std::abort();
        for (int32_t i = 0; i < group->getCount(); ++i) {
            if (group->getEntryBits(i) < 0 || group->getEntryBits(i) > 15)
                std::abort();
        }
    }
    return 0;
}
