// Untrusted bytes as a built-in effect's stored block: bit 0 of the first byte chooses the
// stream's byte order, bit 1 the effect (the echo or the auto-pan; bit 3 the arpeggiator, bit 4
// the chorder, bit 5 the micro tuner instead), bit 2 whether the rest is read as the block
// after a base record in an archive or as a preset stream. What was read is played (a window,
// or its chords filled) and stored again.
#include "midi/effects/builtin/AutoPanner.h"
#include "midi/effects/builtin/BuiltinEffectsRegistration.h"
#include "midi/effects/builtin/ChordProcessor.h"
#include "midi/effects/builtin/HmtProcessor.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "midi/effects/builtin/MidiEcho.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <memory>

namespace {
using namespace lumetra;

template <class E>
void readAndUse(FMemoryStream& stream, bool preset)
{
    auto* effect = new E;
    if (preset) {
        effect->applyPresetData(&stream);
    } else {
        FBinaryArchive archive(&stream, false);
        effect->readBlock(stream, &archive);
    }
    effect->processRange(0.0, 3840.0, 0);
    std::unique_ptr<FMemoryStream> again(effect->createPresetData());
    FMemoryStream stored;
    effect->writeBlock(stored);
    effect->release();
}
void readChorder(FMemoryStream& stream, bool preset)
{
    auto* effect = new ChordProcessor;
    if (preset) {
        effect->applyPresetData(&stream);
    } else {
        FBinaryArchive archive(&stream, false);
        effect->readBlock(archive);
    }
    effect->fillEmptyVariations();
    std::unique_ptr<FMemoryStream> again(effect->createPresetData());
    effect->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiEffectsBuiltin(), true);
    (void)registered;
    if (size == 0)
        return 0;
    FMemoryStream stream;
    stream.byteOrder = int16_t(data[0] & 1);
    if (size > 1)
        stream.write(data + 1, int64_t(size - 1));
    stream.rewind();
    const bool preset = (data[0] & 4) != 0;
    if (data[0] & 32)
        readAndUse<HmtProcessor>(stream, preset);
    else if (data[0] & 16)
        readChorder(stream, preset);
    else if (data[0] & 8)
        readAndUse<PMidiArpeggiator>(stream, preset);
    else if (data[0] & 2)
        readAndUse<PAutoPanner>(stream, preset);
    else
        readAndUse<PEchoGenerator>(stream, preset);
    return 0;
}
