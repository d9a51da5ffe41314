// Untrusted bytes as the stored forms of the note, key and scale values (they travel with
// projects and presets), and as text typed into every MIDI value. The first byte picks the
// reader, the second the note name style; whatever comes, each value stays in its range.
#include "foundation/object/FArchive.h"
#include "midi/setup/MidiSetupRegistration.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiNoteNames.h"
#include "midi/setup/PMidiValues.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace lumetra;

// Within the limits when they are ordered; a note's stored limits may cross (nothing keeps
// them ordered), and the note then still lies within 0..127.
void expectInRange(const UValue& value)
{
    const bool ordered = value.getMin() <= value.getMax();
    if (ordered && (value.getValue() < value.getMin() || value.getValue() > value.getMax()))
        std::abort();
    if (!ordered && (value.getValue() < 0 || value.getValue() > 127))
        std::abort();
    CmStr text;
    value.getString(text);
}

template <class Value>
void readStored(std::vector<uint8_t> bytes)
{
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(stream, false);
        Value value;
        if (value.read(archive))
            expectInRange(value);
    }
    stream->release();
}

template <class Value>
void type(Value& value, const std::string& text)
{
    value.setString(text.c_str());
    expectInRange(value);
    value.increment();
    value.decrement();
    expectInRange(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiSetup(), true);
    (void)registered;
    if (size < 2)
        return 0;
    setNoteNameStyle(int16_t(data[1] % 6));
    const std::vector<uint8_t> bytes(data + 2, data + size);
    switch (data[0] % 4) {
    case 0:
        readStored<PMidiNoteValue>(bytes);
        break;
    case 1:
        readStored<PMidiKeyValue>(bytes);
        break;
    case 2:
        readStored<PMidiScaleValue>(bytes);
        break;
    default: {
        const std::string text(bytes.begin(), bytes.end());
        PMidiNoteValue note(60);
        PMidiNoteValue narrow(36, 72);
        PVelocityValue velocity(64);
        PProgramValue program(0);
        PBankValue bank(0);
        PControllerValue controller(7);
        PMidiKeyValue key(0);
        PMidiScaleValue scale(0);
        PMidiChannelValue channel;
        PVoiceValue voice(0);
        PTicksValue ticks;
        type(note, text);
        type(narrow, text);
        type(velocity, text);
        type(program, text);
        type(bank, text);
        type(controller, text);
        type(key, text);
        type(scale, text);
        type(channel, text);
        type(voice, text);
        type(ticks, text);
        break;
    }
    }
    setNoteNameStyle(kNoteStyleMidi);
    return 0;
}
