// Untrusted bytes as a stored MIDI effect part: bit 0 of the first byte chooses the stream's
// byte order, bits 1-2 what the rest is: an effect's object record (its base record with its
// port lists, read with the effect classes allowed only; "Track Control" over a library of
// two instruments), a send output's record (its route), a step pattern or an oscillator.
// What was read is used and stored again; a Track Control sends what its stored controls
// say.
#include "foundation/object/FArchive.h"
#include "midi/effects/MidiEffectsRegistration.h"
#include "midi/effects/PEffectUtilities.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/trackcontrol/CTMDeviceLibrary.h"
#include "midi/effects/trackcontrol/CtmEffect.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"

namespace {
using namespace lumetra;

// The instruments a stored Track Control finds by their ids: 0x41012245 with a controller,
// a system exclusive message with a checksum and a message pair, and 7 with one control.
constexpr const char kScript[] = "STARTSCRIPT\r"
                                 "DEVICENAME: Synth\rUNIQID: x41012245\r"
                                 "EFFECTVALUE: Volume\rMAXVALUE: 127\rDEFAULTVALUE: 100\rMIDISTRING: B0, 07, xx, 00\r"
                                 "EFFECTVALUE: Tune\rMAXVALUE: 127\rDEFAULTVALUE: 64\r"
                                 "MIDISTRING: F0, 41, 10, 42, 12, 40, 01, 34, xx, 00, 00, F7\r"
                                 "EFFECTVALUE: Pair\rMAXVALUE: 127\rVALUEFLAGS: IS_MULTI_MESSAGE\r"
                                 "MIDISTRING: B0, 5B, xx, 00, 5D, 00\r"
                                 "MAPARRAY: SynthMap, Volume, Tune, Pair\r"
                                 "DEVICENAME: Other\rUNIQID: 7\r"
                                 "EFFECTVALUE: Level\rMAXVALUE: 127\rMIDISTRING: B0, 0B, xx, 00\r"
                                 "MAPARRAY: OtherMap, Level\r"
                                 "ENDSCRIPT\r";

bool loadInstruments()
{
    CTMScriptParser::instance().parseText(reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1);
    CTMDeviceLibrary::instance().takeDevices(CTMScriptParser::instance());
    return true;
}

void storeAgain(CmObject& object)
{
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        object.write(archive);
    }
    stream->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerMidiEffects(), loadInstruments());
    (void)registered;
    if (size == 0)
        return 0;
    auto* stream = new FMemoryStream;
    stream->byteOrder = int16_t(data[0] & 1);
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    static FClassAllowList allowed{"PMidiEffectBase", "PEventReader", "PDuplicator", "PExtendedDuplicator",
                                   "PUnitEndPoint", "ThruFilter", "TrackParaEffect", "PMidiEffect",
                                   "PTestEffect", "ReGroover", "DensityProcessor", "MidiEnveloper",
                                   "MidiCompressor", "GenericCCPlug", "CtmEffect"};
    switch ((data[0] >> 1) & 3) {
    case 0: {
        CmObject* object = nullptr;
        {
            FBinaryArchive archive(stream, false);
            archive.setClassFilter(&allowed);
            object = archive.readSharedObject("PMidiEffectBase");
        }
        if (auto* effect = PMidiEffectBase::fromObject(object)) {
            CmStr text;
            effect->appendSlotName(text);
            effect->getEffectInput();
            effect->getEffectOutput();
            FAttributes attributes;
            effect->saveAttributes(attributes);
            storeAgain(*effect);
            if (auto* control = dynamic_cast<CtmEffect*>(effect)) {
                for (int32_t tag : {5000, 5011, 5012, 5127, 5131, 5133, 5134})
                    control->getParameterName(tag, text);
                control->sendSettings(0.0);
            }
        }
        if (object)
            object->release();
        break;
    }
    case 1: {
        auto* output = new PExtendedDuplicator;
        {
            FBinaryArchive archive(stream, false);
            if (output->read(archive)) {
                (void)output->isRouted();
                storeAgain(*output);
            }
        }
        output->release();
        break;
    }
    case 2: {
        MiniSequence sequence;
        FBinaryArchive archive(stream, false);
        if (sequence.read(archive)) {
            storeAgain(sequence);
            sequence.getSteps().at(sequence.getSteps().getCount());
            sequence.build();
        }
        break;
    }
    default: {
        PpqOscillator oscillator;
        FBinaryArchive archive(stream, false);
        if (oscillator.read(archive))
            for (double t : {0.0, 479.0, 480.0, -1e9, 1e12}) {
                oscillator.valueAt(t);
                oscillator.nextStep(t);
            }
        break;
    }
    }
    stream->release();
    FArchive::releaseKeptObjects();
    return 0;
}
