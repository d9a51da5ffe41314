// A window layout's stored editor state comes from a project file: any bytes there, given to the
// effect editor factory, open no window for a slot outside the manager's ranges or one without an
// effect, and never read past the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/object/FByteStream.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/editors/ZOVFXEditorFactory.h"
#include "zovhost/editors/ZovEditorsRegistration.h"
#include "zovhost/plugins/AFxManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerZovEditors(), true);
    (void)registered;
    if (size > 100000)
        return 0;
    auto* stream = new FMemoryStream(const_cast<uint8_t*>(data), int64_t(size));
    // No plug-in manager: whatever the bytes say, nothing opens.
    if (ZOVFXEditorFactory::instance()->restoreWindowFromStream(*stream, nullptr) != nullptr)
        std::abort();
    stream->release();
    // The slot check itself, on the four integers as a layout gives them (big-endian).
    if (size >= 16) {
        auto word = [&](size_t at) {
            return int32_t(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                           uint32_t(data[at + 3]));
        };
        const int32_t channel = word(4), slot = word(8), kind = word(12);
        if (ZOVFXEditorFactory::isSlot(kind, channel, slot) &&
            (slot < 0 || slot >= AFxManager::kSendSlots ||
             (kind == 2 && (channel < 0 || channel >= AFxManager::kChannels))))
            std::abort();
    }
    return 0;
}
