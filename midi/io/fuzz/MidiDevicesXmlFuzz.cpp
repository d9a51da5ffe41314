// Untrusted bytes as a device setup file (users exchange them): whatever comes, the import ends
// cleanly, every device it offers installs with its ports, and the installed devices can be
// written again.
#include <cstdint>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/io/MidiIoRegistration.h"
#include "midi/io/PMidiDeviceManager.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiIo(), FInitializer::runAll(), true);
    (void)registered;
    auto* stream = new FMemoryStream();
    stream->write(data, int64_t(size));
    stream->rewind();
    auto* manager = new PMidiDeviceManager;
    std::vector<CmStr> names;
    if (manager->beginImport(*stream, names)) {
        std::vector<int32_t> all;
        for (size_t i = 0; i < names.size(); ++i)
            all.push_back(int32_t(i));
        manager->installImported(all);
    }
    manager->endImport();
    stream->release();
    auto* tree = new FAttributes;
    manager->saveAttributes(*tree);
    tree->release();
    while (manager->getDeviceCount() > 0)
        if (!manager->removeDeviceAt(0))
            break;
    manager->release();
    return 0;
}
