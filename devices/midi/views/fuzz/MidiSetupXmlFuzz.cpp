// Untrusted bytes as a MIDI device setup file (users exchange them): whatever comes, the
// import ends cleanly, and every device it offers installs and leaves again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/midi/views/MidiViewsRegistration.h"
#include "devices/midi/views/PMidiDeviceSetupWindow.h"
#include "foundation/object/FInitializer.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerDevicesMidiViews(), FInitializer::runAll(), true);
    (void)registered;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    PMidiDeviceManager manager;
    std::vector<CmStr> names;
    if (PMidiDeviceSetupController::beginImportSetup(manager, *stream, names)) {
        std::vector<int32_t> all;
        for (size_t i = 0; i < names.size(); ++i)
            all.push_back(int32_t(i));
        manager.installImported(all);
    }
    manager.endImport();
    while (manager.getDeviceCount() > 0)
        if (!manager.removeDeviceAt(0))
            break;
    stream->release();
    return 0;
}
