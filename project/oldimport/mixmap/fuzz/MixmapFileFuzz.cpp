// Untrusted bytes as a ".mix" file: its chunks read into mixer maps, tidied and installed as
// devices of a MIDI device manager, each control then made to send a value and the whole
// manager stored and read back, as a saved setup would be.
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessage.h"
#include "midi/io/PMidiDeviceManager.h"
#include "midi/io/PMidiParameterDevice.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "project/oldimport/mixmap/OldImportMixmapRegistration.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "project/oldimport/mixmap/PLumetraMixmapFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using namespace lumetra;

void sendEvery(PMidiDeviceNode& node)
{
    for (int32_t i = 0; i < node.getFilterCount(); ++i)
        if (MidiMessageFilter* filter = node.getFilter(i))
            if (MidiKnownMessage* message = filter->createMessage()) {
                if (MidiValue* value = filter->getMainValue(0)) {
                    int32_t back = 0;
                    if (value->writeTo(*message, 100))
                        (void)value->readFrom(*message, back);
                }
                message->release();
            }
    for (int32_t i = 0; i < node.getChildCount(); ++i)
        if (auto* child = dynamic_cast<PMidiDeviceNode*>(node.getChild(i)))
            sendEvery(*child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        ::setenv("XDG_CONFIG_HOME", "/tmp/lumetra-mixmap-fuzz", 1);
        registerOldImportMixmap();
        FInitializer::runAll();
        if (!MidiFilterRegistry::get())
            MidiFilterRegistry::startUp();
        return true;
    }();
    (void)ready;
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.empty() ? nullptr : bytes.data(), int64_t(bytes.size()));
    auto* manager = new PMidiDeviceManager;
    auto* filter = new PLumetraMixmapFilter;
    filter->setManager(manager);
    filter->setStream(stream);
    (void)filter->importTo(nullptr);
    filter->setStream(nullptr);
    filter->release();
    stream->release();

    for (int32_t i = 0; i < manager->getDeviceCount(); ++i)
        if (PMidiDeviceNode* root = manager->getDevice(i)->getRoot())
            sendEvery(*root);
    // Stored and read back as the setup file keeps the devices.
    auto* out = new FMemoryStream;
    {
        FBinaryArchive writer(out, true);
        (void)manager->write(writer);
    }
    std::vector<uint8_t> stored(out->getBuffer(), out->getBuffer() + out->getSize());
    out->release();
    if (!stored.empty()) {
        auto* in = new FMemoryStream(stored.data(), int64_t(stored.size()));
        auto* reader = new PMidiDeviceManager;
        {
            FBinaryArchive archive(in, false);
            (void)reader->read(archive);
        }
        in->release();
        reader->release();
    }
    manager->release();
    return 0;
}
