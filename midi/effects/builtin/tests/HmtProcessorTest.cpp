// "Micro Tuner": the detune each note carries, the tuning messages and when they go out, the
// queued path of the tuning modes, the offsets as automation, its stored block and presets.
#include "midi/effects/builtin/HmtProcessor.h"

#include "foundation/text/CmStr.h"
#include "midi/effects/builtin/tests/BuiltinEffectFixture.h"
#include "model/playback/PParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

using Tuner = HmtProcessor;

// What reaches the output: notes with their detune, messages with their bytes.
class Ear : public PMidiInput, public PMidiInputHandler {
public:
    // The fields are copied out while the handler has the event, because play() releases its event
    // as soon as processEvent returns. bytes stays empty for anything that is not a PSysexEvent,
    // which is how the tests tell a tuning message from a note.
    struct Heard {
        uint8_t status;
        uint8_t key;
        uint8_t velocity;
        int32_t detune;
        bool flagged;
        std::vector<uint8_t> bytes;
        double time;
    };
    Ear() : PMidiInput(nullptr, "Ear") { setHandler(this); }
    void handleMidiEvent(int32_t, PMidiEvent* event) override
    {
        // The note extra and its flag are recorded apart: a note without a detune and one whose
        // extra value happens to be 0 would otherwise look the same.
        Heard h{event->getRawStatus(), event->getData1(), event->getData2(), event->getNoteExtra(),
                event->hasFlag(PMidiEvent::kNoteExtraFlag), {}, event->getTime()};
        if (auto* message = dynamic_cast<PSysexEvent*>(event))
            for (int32_t i = 0; i < message->getDataLength(); ++i)
                h.bytes.push_back(message->getByte(i));
        heard.push_back(h);
    }
    std::vector<Heard> heard;
};

// Builds the expected message by hand, so that Tuner::tuningMessage is not compared with itself.
// The sizes follow from the parts: mode 1 gives 3 + 4 + 12 + 1 = 20 bytes, mode 2 gives 3 + 4 + 16
// + 12 + 1 = 36. offsetBytes are finished data bytes, with the 64 already added.
std::vector<uint8_t> message(int32_t convertMode, std::initializer_list<int32_t> offsetBytes)
{
    std::vector<uint8_t> bytes = {0xF0, 0x7E, 0x7F};
    if (convertMode == 1)
        bytes.insert(bytes.end(), {0x01, 0x03, 0x7F, 0x7F});
    else
        bytes.insert(bytes.end(), {0x08, 0x05, 0x7F, 0x7F});
    if (convertMode == 2)
        bytes.insert(bytes.end(), 16, 0x20);
    for (int32_t b : offsetBytes)
        bytes.push_back(uint8_t(b));
    bytes.push_back(0xF7);
    return bytes;
}

class HmtProcessorTest : public BuiltinEffectTest<HmtProcessor> {
protected:
    // The ear goes before the fixture's effects: they let go of it first.
    ~HmtProcessorTest() override
    {
        // effects belongs to the base class and heard to this one, so this body is the last moment
        // at which both exist: heard is destroyed right after it, the base part later.
        for (Tuner* effect : effects)
            effect->getEffectOutput()->disconnectAll();
    }
    Tuner* tuner(bool isInsert = true)
    {
        Tuner* effect = make(isInsert);
        // Drops whatever make() connected, so that heard is the output's one listener and the size
        // checks count an event once. The tuners of a test share this ear, which is why the tests
        // clear it between them.
        effect->getEffectOutput()->disconnectAll();
        effect->getEffectOutput()->connect(&heard);
        return effect;
    }
    // Expects processEvent to answer true, which holds for a note that passes at once and also for
    // one that a tuning mode queues. A test that expects false, as for an unconnected output, has
    // to build its event itself.
    void play(Tuner& effect, uint8_t status, uint8_t key, uint8_t velocity, bool live = false, double time = 1.0)
    {
        auto* event = new PMidiEvent(status, key, velocity);
        event->setTime(time);
        event->setLength(0.5);
        event->setFlag(PMidiEvent::kLiveInputFlag, live);
        EXPECT_TRUE(effect.processEvent(event));
        event->release();
    }
    Ear heard;
};

TEST_F(HmtProcessorTest, NoteOnsAboveVelocityZeroCarryTheirPitchClassesOffset)
{
    struct Case {
        const char* what;
        int32_t convertMode;
        uint8_t status;
        uint8_t key;
        uint8_t velocity;
        bool live;
        int32_t detune; // as the note carries it, its low byte
        bool flagged;
    };
    // The pitch class is the key modulo 12, and table n holds class n - 1: 64 % 12 = 4 and 76 % 12
    // = 4 read table 5, 61 % 12 = 1 reads table 2. The detune is compared as a low byte, so -14
    // appears as 256 - 14 = 242 = 0xF2.
    const Case cases[] = {
        {"a played note-on of key 64 (class 4 at -14)", 0, 0x90, 64, 100, false, 0xF2, true},
        {"an octave up, the same class", 0, 0x91, 76, 1, false, 0xF2, true},
        {"its note-off unchanged", 0, 0x80, 64, 0, false, 0, false},
        {"a note-on of velocity 0 unchanged", 0, 0x90, 64, 0, false, 0, false},
        {"a class at +64", 0, 0x90, 61, 90, false, 64, true},
        {"a class at 0 carries nothing", 0, 0x90, 60, 90, false, 0, false},
        {"a live note-on for an instrument", 0, 0x90, 64, 90, true, 0xF2, true},
        {"a live note-on for hardware: the message tunes it", 1, 0x90, 64, 90, true, 0, false},
        // A played note in the user map carries its detune whatever the convert mode.
        {"played in the user map for hardware", 2, 0x90, 64, 90, false, 0xF2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tuner* effect = tuner();
        set(*effect, "HmtTuningOffsetTable5", -14);
        set(*effect, "HmtTuningOffsetTable2", 64);
        set(*effect, "convertmode", c.convertMode);
        // Cleared after the edits, so that neither the previous case nor a message sent while
        // setting up is counted. The single event expected next also shows that no tuning message
        // goes out beside a note on this path.
        heard.heard.clear();
        play(*effect, c.status, c.key, c.velocity, c.live);
        ASSERT_EQ(heard.heard.size(), 1u);
        EXPECT_EQ(heard.heard[0].status, c.status);
        EXPECT_EQ(heard.heard[0].key, c.key);
        EXPECT_EQ(heard.heard[0].detune, c.detune);
        EXPECT_EQ(heard.heard[0].flagged, c.flagged);
    }
    // What is no note passes as it came; an unconnected output takes nothing.
    Tuner* effect = tuner();
    heard.heard.clear();
    play(*effect, 0xB0, 7, 100);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].status, 0xB0);
    effect->getEffectOutput()->disconnectAll();
    auto* note = new PMidiEvent(0x90, 60, 100);
    EXPECT_FALSE(effect->processEvent(note));
    note->release();
}

TEST_F(HmtProcessorTest, TheTuningMessagesCarryEachOffsetPlus64UpToTheTopByte)
{
    std::array<int32_t, 12> offsets{};
    EXPECT_TRUE(Tuner::tuningMessage(0, offsets).empty()) << "an instrument gets no message";
    EXPECT_EQ(Tuner::tuningMessage(2, offsets),
              message(2, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}));
    EXPECT_EQ(Tuner::tuningMessage(2, offsets).size(), 36u);
    // The range's ends and one inside each: -64 gives 0x00; +64 and +63 both give 0x7F,
    // the top of a data byte (0x80 would wrap to the byte of -64).
    offsets = {-64, -63, 63, 64, 0, -1, 1, 0, 0, 0, 0, 0};
    // The first places traced: -64 + 64 = 0x00, -63 + 64 = 0x01, 63 + 64 = 127 = 0x7F, 64 + 64 =
    // 128 held at 127, and further on -1 + 64 = 63 = 0x3F. Data bytes inside a system exclusive
    // message must stay below 0x80.
    EXPECT_EQ(Tuner::tuningMessage(1, offsets),
              message(1, {0x00, 0x01, 0x7F, 0x7F, 0x40, 0x3F, 0x41, 0x40, 0x40, 0x40, 0x40, 0x40}));
    EXPECT_EQ(Tuner::tuningMessage(1, offsets).size(), 20u);
}

TEST_F(HmtProcessorTest, AnEditOrALocateSendsTheWholeTableToHardwareOnly)
{
    for (int32_t convert : {0, 1, 2}) {
        SCOPED_TRACE("convert mode " + std::to_string(convert));
        Tuner* effect = tuner();
        set(*effect, "convertmode", convert);
        heard.heard.clear();
        set(*effect, "HmtTuningOffsetTable1", -64);
        set(*effect, "Reinheit", 20);
        effect->onPositionReset(TBarPosition{});
        if (convert == 0) {
            EXPECT_TRUE(heard.heard.empty());
            continue;
        }
        const std::vector<uint8_t> expected =
            message(convert, {0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40});
        // Both messages hold all twelve offsets although one offset changed: the first byte is -64
        // + 64 = 0x00 and the eleven others stay at 0x40.
        ASSERT_EQ(heard.heard.size(), 2u) << "the offset's edit and the locate; \"Reinheit\" sends none";
        for (const Ear::Heard& h : heard.heard) {
            EXPECT_EQ(h.bytes, expected);
            EXPECT_DOUBLE_EQ(h.time, -1.0) << "at once";
        }
    }
}

TEST_F(HmtProcessorTest, TheTuningModesQueueTheNotesWhichComeBackEachAfterItsMessage)
{
    Tuner* effect = tuner();
    set(*effect, "tuningmode", 0);
    set(*effect, "convertmode", 1);
    set(*effect, "HmtTuningOffsetTable5", -14);
    heard.heard.clear();
    // The first advance is the activation. For hardware it sends the table before any note is
    // played, so the ear is cleared again before the notes are counted.
    effect->advance(playerStep(0.0));
    ASSERT_EQ(heard.heard.size(), 1u) << "activation sends the table";
    EXPECT_EQ(heard.heard[0].bytes.size(), 20u);
    heard.heard.clear();
    // Both events lie at 0.5 s. The note is held back until the player gets there, while the
    // controller leaves at once and so overtakes it.
    play(*effect, 0x90, 64, 100, false, 0.5);
    play(*effect, 0xB0, 1, 2, false, 0.5);
    ASSERT_EQ(heard.heard.size(), 1u) << "the note waits; the controller passes";
    EXPECT_EQ(heard.heard[0].status, 0xB0);
    heard.heard.clear();
    for (int32_t k = 1; k <= 20; ++k)
        effect->advance(playerStep(k * 0.05));
    ASSERT_EQ(heard.heard.size(), 2u);
    // The message has to come before the note of the same time, or the note would start in the old
    // tuning. Class 4 shows -14 + 64 = 50 = 0x32 in the fifth place; the queued note still carries
    // its own detune of 0xF2.
    EXPECT_EQ(heard.heard[0].bytes,
              message(1, {0x40, 0x40, 0x40, 0x40, 0x32, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}));
    EXPECT_EQ(heard.heard[1].key, 64);
    EXPECT_EQ(heard.heard[1].detune, 0xF2);
    EXPECT_NEAR(heard.heard[0].time, heard.heard[1].time, 1e-9) << "the tuning at the note's time";
    // For an instrument the queued note comes back with its detune and no message.
    Tuner* forInstrument = tuner();
    set(*forInstrument, "tuningmode", 6);
    set(*forInstrument, "HmtTuningOffsetTable1", 5);
    heard.heard.clear();
    // Nothing is cleared after this advance, so the empty check below covers both the activation,
    // which sends no table here, and the waiting note.
    forInstrument->advance(playerStep(0.0));
    play(*forInstrument, 0x90, 48, 100, false, 0.5);
    EXPECT_TRUE(heard.heard.empty());
    for (int32_t k = 1; k <= 20; ++k)
        forInstrument->advance(playerStep(k * 0.05));
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].detune, 5);
}

TEST_F(HmtProcessorTest, TheOffsetsAreTheAutomationParametersNamedByPitchClass)
{
    Tuner* effect = tuner();
    ASSERT_EQ(effect->countEffectParameters(), 12);
    const char* names[] = {" C ", " C# ", " D ", " D# ", " E ", " F ", " F# ", " G ", " G# ", " A ", " A# ", " B "};
    for (int32_t p = 0; p < 12; ++p) {
        CmStr text;
        const int32_t tag = effect->getEffectParameterTag(p);
        ASSERT_TRUE(effect->getEffectParameterName(tag, text)) << p;
        CmStr slot;
        effect->appendSlotName(slot);
        EXPECT_EQ(std::string(text.text()), std::string(names[p]) + slot.text());
        // Parameters count from 0 and the value names from 1. Pointers are compared: automation
        // and the named value reach the same object, so an edit through either is seen by both.
        EXPECT_EQ(effect->getEffectParameterValue(tag), effect->getParameterTag(("HmtTuningOffsetTable" + std::to_string(p + 1)).c_str()));
    }
    CmStr none;
    EXPECT_FALSE(effect->getEffectParameterName(0x2005, none)) << "\"Reinheit\" is no parameter";
    // Automation sets the player's offset (normalised 0..1 over -64..64) and sends the table.
    set(*effect, "convertmode", 2);
    heard.heard.clear();
    // The normalised value spans 128 steps: -64 + 0.0 * 128 = -64 here, and -64 + 1.0 * 128 = 64
    // for the event after it.
    PParamEvent event(effect, effect->getEffectParameterTag(4), 0.0, 0.0f);
    EXPECT_TRUE(effect->setParameterFromEvent(event));
    EXPECT_EQ(effect->getOffset(4), -64);
    PParamEvent top(effect, effect->getEffectParameterTag(11), 0.0, 1.0f);
    effect->setParameterFromEvent(top);
    EXPECT_EQ(effect->getOffset(11), 64);
    ASSERT_EQ(heard.heard.size(), 2u);
    EXPECT_EQ(heard.heard[1].bytes,
              message(2, {0x40, 0x40, 0x40, 0x40, 0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x7F}));
}

TEST_F(HmtProcessorTest, TheStoredBlockIsTheMagicAndSixteenWordsReadInEitherOrder)
{
    Tuner* effect = tuner();
    set(*effect, "channel", 3);
    set(*effect, "tuningmode", 2);
    set(*effect, "convertmode", 1);
    set(*effect, "Reinheit", 100);
    set(*effect, "HmtTuningOffsetTable1", -64);
    set(*effect, "HmtTuningOffsetTable12", 64);
    FMemoryStream stream;
    stream.byteOrder = 1;
    ASSERT_TRUE(effect->writeBlock(stream));
    // The magic, four settings and twelve offsets make 17 words, 68 bytes. A negative offset is
    // stored in two's complement, so -64 goes out big-endian as FF FF FF C0.
    const std::vector<int32_t> stored = {0x12349998, 3, 2, 1, 100, -64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64};
    std::vector<uint8_t> big;
    for (int32_t w : stored)
        for (int i = 0; i < 4; ++i)
            big.push_back(uint8_t(uint32_t(w) >> (24 - 8 * i)));
    EXPECT_EQ(bytesOf(stream), big);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int16_t order;
        std::vector<int32_t> expected; // channel, tuning, convert, purity, offset 0, offset 11
    };
    std::vector<uint8_t> little;
    for (int32_t w : stored)
        for (int i = 0; i < 4; ++i)
            little.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    std::vector<uint8_t> overRange = {0x12, 0x34, 0x99, 0x98};
    for (int32_t w : {16, 8, 3, 101, -65, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65})
        for (int i = 0; i < 4; ++i)
            overRange.push_back(uint8_t(uint32_t(w) >> (24 - 8 * i)));
    // Each over-range word is one past its limit: 16 becomes 15, 8 becomes 7, 3 becomes 2, 101
    // becomes 100, -65 becomes -64. Twenty bytes are the magic and the four settings, so the
    // offsets after the cut read as 0. The empty block gives purity 1, since the 0 it reads is
    // raised to the lowest purity.
    const std::vector<Case> cases = {
        {"big-endian", big, 1, {3, 2, 1, 100, -64, 64}},
        {"little-endian", little, 0, {3, 2, 1, 100, -64, 64}},
        // Written big-endian, read as little: the reversed magic switches the order.
        {"a reversed magic", big, 0, {3, 2, 1, 100, -64, 64}},
        {"values past their ranges clamp", overRange, 1, {15, 7, 2, 100, -64, 64}},
        {"cut after the purity", std::vector<uint8_t>(big.begin(), big.begin() + 20), 1, {3, 2, 1, 100, 0, 0}},
        {"empty", {}, 1, {0, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 9 given to the first offset makes sure that an expected 0 or -64 comes from the read
        // and not from what a fresh tuner holds.
        Tuner* read = tuner();
        set(*read, "HmtTuningOffsetTable1", 9);
        FMemoryStream in;
        fill(in, c.bytes);
        in.byteOrder = c.order;
        EXPECT_TRUE(read->readBlock(in));
        EXPECT_EQ(in.byteOrder, c.order) << "the stream's order restored";
        const std::vector<int32_t> got = {read->value(Tuner::kChannel)->getValue(), read->value(Tuner::kTuningMode)->getValue(),
                                          read->value(Tuner::kConvertMode)->getValue(), read->value(Tuner::kPurity)->getValue(),
                                          read->getOffset(0), read->getOffset(11)};
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(HmtProcessorTest, APresetKeepsTheOffsetsAndTheEffectInAnArchiveReadsBack)
{
    Tuner* effect = tuner();
    for (int32_t p = 0; p < 12; ++p)
        set(*effect, ("HmtTuningOffsetTable" + std::to_string(p + 1)).c_str(), p * 10 - 60);
    FMemoryStream* preset = effect->createPresetData();
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->getSize(), 17 * 4);
    // The preset has the same 17 words as the block but in little-endian order, so the magic's
    // lowest byte comes first.
    EXPECT_EQ(std::vector<uint8_t>(preset->getBuffer(), preset->getBuffer() + 4), (std::vector<uint8_t>{0x98, 0x99, 0x34, 0x12}));
    Tuner* other = tuner();
    EXPECT_TRUE(other->applyPresetData(preset));
    for (int32_t p = 0; p < 12; ++p)
        EXPECT_EQ(other->getOffset(p), p * 10 - 60) << p;
    EXPECT_FALSE(other->applyPresetData(other));
    preset->release();

    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(effect, false));
    }
    stream.rewind();
    FBinaryArchive archive(&stream, false);
    CmObject* read = archive.readObject("HmtProcessor", false);
    auto* back = dynamic_cast<Tuner*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getOffset(11), 50);
    // readObject, create and clone each hand over a reference that the test has to release.
    read->release();
    PMidiEffectBase* made = PMidiEffectBase::create("Micro Tuner");
    ASSERT_NE(dynamic_cast<Tuner*>(made), nullptr);
    EXPECT_STREQ(made->getName().text(), "Micro Tuner");
    made->release();
    auto* copy = static_cast<Tuner*>(effect->clone());
    EXPECT_EQ(copy->getOffset(0), -60);
    copy->release();
}

}} // namespace
} // namespace lumetra::test
