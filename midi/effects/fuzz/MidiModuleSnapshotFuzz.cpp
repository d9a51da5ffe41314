// Untrusted bytes as the stored state of a MIDI module's wrapper: the record of attributes
// a project or preset keeps for it (the first byte's bit 0 chooses the stream's byte order),
// loaded into the in-tree test module, linked in here, and saved again. Bit 1 hands the rest
// to the module as its chunk instead, under the chunk's own name.
#include "foundation/components/FPluginFactory.h"
#include "foundation/misc/CmUnknown.h"
#include "foundation/object/FArchive.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" lumetra::FPluginFactoryInterface* GetPluginFactory();

namespace {
using namespace lumetra;

const uint8_t kClassId[16] = {0x4c, 0x75, 0x6d, 0x65, 0x54, 0x65, 0x73, 0x74,
                              0x4d, 0x6f, 0x64, 0x75, 0x6c, 0x65, 0x00, 0x01};

PMidiEffectPlugin* makeWrapper()
{
    void* instance = nullptr;
    if (GetPluginFactory()->createInstance(kClassId, CmUnknownInterface::iidBytes, &instance) != 0 || !instance)
        return nullptr;
    // The delegating object takes over the instance's reference.
    auto* component = new CmDelegatingUnknown(static_cast<CmUnknownInterface*>(instance), nullptr);
    auto* wrapper = new PMidiEffectPlugin;
    const bool attached = wrapper->attach(component);
    static_cast<CmObject*>(component)->release();
    if (attached)
        return wrapper;
    wrapper->release();
    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiEffects(), true);
    (void)registered;
    if (size == 0)
        return 0;
    PMidiEffectPlugin* wrapper = makeWrapper();
    if (!wrapper)
        return 0;
    if (data[0] & 2) {
        // The name the wrapper stores the chunk under: the text of the chunk's identifier.
        void* face = nullptr;
        char name[33] = {};
        if (wrapper->getModule()->queryInterface(PMidiModuleChunkInterface::iidBytes, &face) == 0 && face) {
            auto* chunk = static_cast<PMidiModuleChunkInterface*>(face);
            uint8_t id[16] = {};
            chunk->getId(id);
            chunk->release();
            UniqueID uid;
            uid.assignBytes(id);
            uid.toString(name);
        }
        FAttributes attributes;
        attributes.setBinary(name, data + 1, int32_t(size - 1), true);
        wrapper->loadState(&attributes);
    } else {
        auto* stream = new FMemoryStream;
        stream->byteOrder = int16_t(data[0] & 1);
        if (size > 1)
            stream->write(data + 1, int64_t(size - 1));
        stream->rewind();
        CmObject* object = nullptr;
        {
            FBinaryArchive archive(stream, false);
            archive.setClassFilter(&PMidiEffectPlugin::snapshotClassFilter());
            object = archive.readObject("FAttributes", false);
        }
        wrapper->loadState(object);
        if (object)
            object->release();
        stream->release();
    }
    FAttributes* again = wrapper->saveState();
    again->release();
    wrapper->release();
    return 0;
}
