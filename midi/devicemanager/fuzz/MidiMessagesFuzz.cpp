// Untrusted bytes as stored value slots, messages and filters (they travel in device files
// and device setups): whatever comes, reading ends cleanly, and whatever loads can be used.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/object/FArchive.h"
#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/DeviceManagerRegistration.h"
#include "midi/devicemanager/MidiFilterRegistry.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

using namespace lumetra;

namespace {

// Takes the object by its dynamic type. A filter makes a message, whose slots are read and written
// back, and then searches the probe buffer; a slot works straight on the buffer. Return values of
// the slots are ignored, since only running to the end matters.
void exercise(CmObject* object)
{
    // Fourteen bytes with two complete messages, a control change (B0 07 40) and a system
    // exclusive block (F0 to F7), so that short and long forms are both met.
    const uint8_t probe[] = {0xB0, 0x07, 0x40, 0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0xF7};
    MidiBuffer buffer(probe, sizeof probe);
    if (auto* filter = dynamic_cast<MidiMessageFilter*>(object)) {
        if (MidiKnownMessage* made = filter->createMessage()) {
            for (int32_t i = 0; i < made->getValueCount(); ++i)
                if (MidiValue* slot = made->getValue(i)) {
                    // Starting at 0 gives writeTo a defined number even if readFrom refuses and
                    // sets nothing.
                    int32_t value = 0;
                    slot->readFrom(*made, value);
                    slot->writeTo(*made, value);
                }
            made->release();
        }
        if (MidiKnownMessage* found = filter->findMessage(buffer, 0))
            found->release();
    } else if (auto* slot = dynamic_cast<MidiValue*>(object)) {
        int32_t value = 0;
        slot->readFrom(buffer, value);
        slot->writeTo(buffer, value);
        slot->applyDefault(buffer);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static is initialised once, on the first call; the comma operator fixes the
    // order of the three steps.
    static const bool registered = (registerMidiDeviceManager(), FInitializer::runAll(), MidiFilterRegistry::startUp(), true);
    (void)registered;
    static const char* const roots[] = {"MidiValue", "MidiKnownMessage", "MidiMessageFilter"};
    if (size < 1)
        return 0;
    // The first byte only picks the root class (4 % 3 is 1, so MidiKnownMessage); the rest is the
    // archive.
    std::vector<uint8_t> bytes(data + 1, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        // The inner block ends the archive before its stream is released.
        FBinaryArchive archive(stream, false);
        FClassAllowList allowed{"MidiSimpleKnownMessage", "MidiCombinedKnownMessage", "MidiOffsetKnownMessage",
                                "MidiGeneralValue", "MidiSimpleValue", "MidiOffsetPositionValue", "MidiCombinedValue",
                                "MidiMultiOccuranceValue", "MidiAliasValue", "MidiValueCondition",
                                "MidiSimpleMessageFilter", "MidiCombinedMessageFilter", "MidiStandardMessageFilter",
                                "MidiSpecificMessageFilter"};
        archive.setClassFilter(&allowed);
        if (CmObject* object = archive.readSharedObject(roots[data[0] % 3])) {
            exercise(object);
            object->release();
        }
    }
    stream->release();
    return 0;
}
