// Window layouts come from project files (the binary form of one layout) and from the
// layouts file in the settings folder (the manager's attribute form in an XML object file,
// or its older binary form). Any bytes must give a clean refusal or layouts whose stacking
// indexes and window counts keep within their bounds. The first byte picks the reader:
// '<' the XML attribute form, an even byte one binary layout, an odd byte the manager.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/attributes/FXmlArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/windows/UWindowFactory.h"
#include "ui/windows/UWindowLayout.h"
#include "ui/windows/UWindowManager.h"
#include "ui/windows/WindowsRegistration.h"

#include <cstdlib>

namespace {

using namespace lumetra;

void check(const UWindowLayout& layout)
{
    if (layout.countStates() > UWindowLayout::kMaxStates)
        std::abort();
    if (layout.getReadFailure() && (layout.countStates() != 0 || layout.isCaptured()))
        std::abort();
    for (int32_t i = 0; i < layout.countStates(); ++i) {
        const UWindowState* state = layout.getState(i);
        if (!state || state->getStateData().getSize() > UWindowState::kMaxStateLength)
            std::abort();
        (void)state->getFactoryId().text();
    }
}

void check(const UWindowManager& manager)
{
    if (manager.getLayoutCount() > UWindowManager::kMaxStoredLayouts)
        std::abort();
    for (int32_t i = 0; i < manager.getLayoutCount(); ++i)
        check(*manager.getLayout(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerWindows(), true);
    (void)registered;
    if (size == 0)
        return 0;
    static const FClassAllowList allowed{"UWindowLayout", "UWindowState"};
    if (data[0] == '<') {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        auto* manager = new UWindowManager();
        {
            FXmlArchive archive(&stream, false);
            archive.setClassFilter(&allowed);
            auto* tree = new FAttributes();
            if (archive.parseElement(UWindowManager::kFileRoot, *tree))
                manager->loadAttributes(*tree);
            tree->release();
            check(*manager);
        }
        manager->release();
        return 0;
    }
    FMemoryStream stream(const_cast<uint8_t*>(data + 1), static_cast<int64_t>(size - 1));
    FBinaryArchive archive(&stream, false);
    archive.setClassFilter(&allowed);
    if (data[0] % 2 == 0) {
        auto* layout = new UWindowLayout();
        layout->read(archive);
        check(*layout);
        layout->release();
    } else {
        auto* manager = new UWindowManager();
        manager->read(archive);
        check(*manager);
        if (UWindowLayout* legacy = manager->readLegacyLayouts(archive)) {
            check(*legacy);
            legacy->release();
        }
        manager->release();
    }
    return 0;
}
