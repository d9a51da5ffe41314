// Untrusted bytes as a stored MIDI mixer channel: bit 0 of the first byte chooses the
// stream's byte order, bit 1 whether the rest is the channel's object record or an
// attribute tree that a new channel loads, each read with the channel's classes allowed
// only. What was read answers its parameters and skin names, then is stored again both ways.
#include "foundation/object/FArchive.h"
#include "midi/tracks/MidiTracksRegistration.h"
#include "midi/tracks/PMidiChannel.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerMidiTracks(), true);
    (void)registered;
    if (size == 0)
        return 0;
    const int16_t order = data[0] & 1;
    auto* stream = new FMemoryStream;
    stream->byteOrder = order;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    // A tree is stored under the class name "Attributes".
    static FClassAllowList withTrees{"PMidiChannel", "PMidiEffectBase", "TrackParaEffect", "PEventReader", "PDuplicator",
                                     "PExtendedDuplicator", "Attributes",
                                     "FIntList", "FObjectList", "FSubList"};
    const bool tree = (data[0] & 2) != 0;
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        archive.setClassFilter(tree ? &withTrees : &PMidiChannel::storedClasses());
        object = archive.readSharedObject(tree ? "FAttributes" : "PMidiChannel");
    }
    stream->release();
    if (auto* attributes = dynamic_cast<FAttributes*>(object)) {
        auto* loaded = new PMidiChannel;
        if (loaded->loadAttributes(*attributes)) {
            object->release();
            object = loaded;
        } else {
            loaded->release();
        }
    }
    if (auto* channel = dynamic_cast<PMidiChannel*>(object)) {
        const int32_t count = channel->getParameterCount();
        for (int32_t i = 0; i < count + 2; ++i) {
            CmStr text;
            const int32_t tag = channel->getParameterTagAt(i);
            channel->getParameterName(tag, text);
            channel->getParameterText(tag, text, 64);
        }
        for (int32_t slot = -1; slot <= 6; ++slot) {
            channel->setCurrentSlot(slot);
            for (const char* name : {"insert", "insertOn", "insertEdit", "send", "sendOn", "sendChannel", "insertEdit5"})
                (void)channel->getValue(name);
        }
        auto* tree = new FAttributes;
        channel->saveAttributes(*tree);
        auto* copy = new PMidiChannel;
        copy->loadAttributes(*tree);
        copy->release();
        tree->release();
        auto* out = new FMemoryStream;
        out->byteOrder = order;
        {
            FBinaryArchive writer(out, true);
            writer.writeSharedObject(channel);
        }
        out->release();
    }
    if (object)
        object->release();
    FArchive::releaseKeptObjects();
    return 0;
}
