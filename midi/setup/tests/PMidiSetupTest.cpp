// The MIDI setup: defaults, options by tag, the archive form of every version (built by
// hand), the attribute form and the current quantize.
#include "midi/setup/PMidiSetup.h"

#include "foundation/object/FArchive.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Checks one MIDI settings object from several sides: its start values, clamped access by option
// tag, the binary form across format versions, the attribute form and the default pool's settings
// file. The singleton behind PMidiSetup::get() is shared state and is reset around every test,
// while the tests that read stored data load it into separate local objects. fixture writes a
// stream by hand, without PMidiSetup::write, and readInto passes such a stream to read(), so a
// change of the stored layout is noticed even when writer and reader change together. The caller
// of fixture owns the stream and must release it.
class MidiSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pool and the singleton are static, so presets or options from an earlier test would
        // otherwise show up where defaults are expected.
        FPresetPool::resetForTesting();
        PMidiSetup::resetForTesting();
    }
    void TearDown() override
    {
        // Runs in the reverse order of SetUp: the setup, whose current quantize is a preset, is
        // reset while the pool is still in place.
        PMidiSetup::resetForTesting();
        FPresetPool::resetForTesting();
    }

    // The stored form of a setup of the given version, written field by field.
    static FMemoryStream* fixture(int32_t version)
    {
        auto* stream = new FMemoryStream;
        {
            // The archive and the raw pointer s write to one stream in turns, so the order of the
            // statements is the stored layout. The inner block ends the archive before the stream
            // is rewound.
            FBinaryArchive archive(stream, true);
            FByteStream* s = stream;
            // In order: legato overlap, quantize swing, non-quantize, length correction, play
            // parameter delay and the state word. The six numbers differ from one another, so two
            // swapped fields are noticed.
            for (int32_t value : {7, 3, 12, -5, -4, 0x0105})
                s->writeInt32(value);
            PMidiFilterSetup filter;
            filter.setFilterStates(0x3);
            filter.write(archive);
            MGridQuantize quantize(3, MGridQuantize::kTriplet);
            archive.writeObject(&quantize, true);
            // The version stands behind the filters and the quantize object, not at the head, so
            // what precedes it has one form for every version.
            s->writeInt32(version);
            if (version >= 1)
                s->writeInt32(9);
            if (version >= 2) {
                for (int32_t value : {0, 0, 1, 1, 12, 64, 0})
                    s->writeInt32(value);
                CmBitSet controllers(128);
                // Controller 1 is not a default one, but 7 is. Testing both after reading shows
                // that the stored set replaces the default set and is not merged into it.
                controllers.set(1);
                controllers.write(archive);
            }
            if (version >= 3)
                s->writeFloat(0.25);
            if (version >= 4) {
                // The schemes are stored as pitch, channel, velocity, that is 2, 1, 3, and each
                // gets the named colour of its own number. A reader going 1, 2, 3 would put colour
                // 2 into scheme 1 and fail the version 7 test.
                for (int32_t kind : {2, 1, 3}) {
                    UColorSet scheme("Stored");
                    scheme.setColor("Only", UColor(kind), -1);
                    scheme.saveAsDefaults();
                    scheme.write(archive);
                }
            }
            if (version >= 5)
                s->writeInt32(0x7F);
            if (version >= 6)
                s->writeInt32(2);
            if (version >= 7)
                s->writeInt32(250);
        }
        stream->seek(0, 0);
        return stream;
    }

    // Reads from the current position, so the stream must be rewound first. The archive ends with
    // this call; the stream stays with the caller.
    static bool readInto(PMidiSetup& setup, FMemoryStream* stream)
    {
        FBinaryArchive archive(stream, false);
        return setup.read(archive);
    }
};

TEST_F(MidiSetup, Defaults)
{
    PMidiSetup& setup = PMidiSetup::get();
    // 0x883 sets bits 0, 1, 7 and 11. Other tests compare with the same number to show an
    // untouched setup, so a new default has to be changed there too.
    EXPECT_EQ(setup.getStates(), 0x883);
    EXPECT_EQ(setup.getEditFlags(), 0x2);
    EXPECT_EQ(setup.getLengthCorrection(), -2);
    EXPECT_EQ(setup.getPlayParameterDelay(), -10);
    EXPECT_EQ(setup.getRecordCatchRange(), 100);
    EXPECT_FLOAT_EQ(setup.getIterativeStrength(), 0.6f);
    for (int32_t controller = 0; controller < 128; ++controller) {
        const bool offered = controller == 2 || controller == 4 || controller == 7 || controller == 8 ||
                             controller == 10 || controller == 11 || controller == 64;
        EXPECT_EQ(setup.getControllerSet().test(controller), offered) << controller;
    }
    EXPECT_EQ(setup.getPitchFilterValue()->getValue(), 1);
    EXPECT_FALSE(setup.getPitchFilterValue()->isEnabled());
    EXPECT_EQ(setup.getOffVelocityFilterValue()->getValue(), 0);
    EXPECT_EQ(setup.getInsertVelocityValue()->getValue(), 100);
    EXPECT_EQ(setup.getLengthSnapValue()->getValue(), 0);
    EXPECT_EQ(setup.getEditFeedbackValue()->getValue(), 1);
    CmStr mode;
    setup.getColorModeValue()->getString(mode);
    EXPECT_STREQ(mode.text(), "Velocity");
    auto* grid = dynamic_cast<MGridQuantize*>(setup.getQuantize());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGrid(), 4);
    EXPECT_EQ(setup.getQuantize(), grid);
}

TEST_F(MidiSetup, ColorSchemes)
{
    PMidiSetup& setup = PMidiSetup::get();
    EXPECT_EQ(setup.getColorScheme(0), nullptr);
    EXPECT_EQ(setup.getColorScheme(4), nullptr);
    UColorSet* channels = setup.getColorScheme(1);
    ASSERT_NE(channels, nullptr);
    EXPECT_STREQ(channels->getName().text(), "Channel Colors");
    ASSERT_EQ(channels->getCount(), 16);
    // Palette colours are kept as their colours.
    EXPECT_EQ(channels->getDefaultColor(0) & 0xFFFFFF, UColor::getNamedRGB(12));
    EXPECT_EQ(channels->getDefaultColor(15) & 0xFFFFFF, UColor::getNamedRGB(27));
    UColorSet* pitch = setup.getColorScheme(2);
    ASSERT_EQ(pitch->getCount(), 12);
    EXPECT_STREQ(pitch->getColorName(11).text(), "H");
    EXPECT_EQ(pitch->getDefaultColor(10) & 0xFFFFFF, UColor::getNamedRGB(29));
    UColorSet* velocity = setup.getColorScheme(3);
    ASSERT_EQ(velocity->getCount(), 2);
    EXPECT_EQ(velocity->getDefaultColor(1) & 0xFFFFFF, 0xFF0000u);
    // Rebuilding empties first.
    pitch->setColor("Extra", UColor(1), -1);
    // The rebuild works on the set already handed out: pitch is not fetched again, yet its count
    // must be back at 12.
    setup.buildColorScheme(2);
    EXPECT_EQ(pitch->getCount(), 12);
}

TEST_F(MidiSetup, OptionsByTagStayInRange)
{
    PMidiSetup& setup = PMidiSetup::get();
    // A row sets a tag and gives the number to be read back. Tags 1006, 1008 and 1011 are held to
    // -20..0, -100..100 and 0..300, tried at or just beyond the ends. 1002 is a switch, where 5
    // becomes 1.
    struct Case {
        int32_t tag, set, expected;
    } cases[] = {
        {1006, -21, -20}, {1006, -20, -20}, {1006, 0, 0},   {1006, 1, 0},     {1008, -101, -100},
        {1008, 100, 100}, {1008, 101, 100}, {1011, -1, 0},  {1011, 300, 300}, {1011, 301, 300},
        {1007, -50, -50}, {1002, 5, 1},     {1000, 0, 0},   {1012, 1, 1},
    };
    for (const Case& c : cases) {
        // A number out of range is still accepted: setOption returns true and stores the nearest
        // limit.
        ASSERT_TRUE(setup.setOption(c.tag, c.set));
        int32_t value = 0;
        ASSERT_TRUE(setup.getOption(c.tag, value));
        EXPECT_EQ(value, c.expected) << c.tag;
    }
    // The rows for tags 1000 and 1012 stored 0 and 1. Both are looked up here as state bits, so
    // the tag and the bit must lead to the same place.
    EXPECT_FALSE(setup.hasState(PMidiSetup::kThruActive));
    EXPECT_TRUE(setup.hasState(PMidiSetup::kChaseInCycle));
    int32_t unused = 0;
    EXPECT_FALSE(setup.getOption(1013, unused));
    EXPECT_FALSE(setup.setOption(999, 1));
}

TEST_F(MidiSetup, AutoQuantizeFollowsItsBit)
{
    PMidiSetup& setup = PMidiSetup::get();
    // The switch value and the state bit mirror each other. changeValue has to reach the bit, and
    // at the end setState has to reach the value.
    setup.getAutoQuantizeValue()->changeValue(1);
    EXPECT_TRUE(setup.hasState(PMidiSetup::kAutoQuantize));
    setup.getAutoQuantizeValue()->changeValue(0);
    EXPECT_FALSE(setup.hasState(PMidiSetup::kAutoQuantize));
    setup.setState(PMidiSetup::kAutoQuantize, true);
    EXPECT_EQ(setup.getAutoQuantizeValue()->getValue(), 1);
}

TEST_F(MidiSetup, ArchiveRoundTrip)
{
    PMidiSetup& setup = PMidiSetup::get();
    // Numbers away from the defaults, such as 222 against 100 for the catch range, show that a
    // field was really stored. A default would match even if reading skipped it.
    setup.setOption(1008, 33);
    setup.setOption(1011, 222);
    setup.setState(PMidiSetup::kAutoQuantize, true);
    setup.getFilters().setChannelStates(9);
    setup.getChaseFilters().setChaseStates(1);
    setup.getLengthSnapValue()->setValue(13);
    setup.getControllerSet().set(100);
    setup.getColorModeValue()->setValue(3);
    MGridQuantize dotted(2, MGridQuantize::kDotted);
    setup.makeCurrentQuantize(dotted);
    auto* stream = new FMemoryStream;
    {
        FBinaryArchive archive(stream, true);
        ASSERT_TRUE(setup.write(archive));
    }
    stream->seek(0, 0);
    PMidiSetup back;
    ASSERT_TRUE(readInto(back, stream));
    stream->release();
    int32_t value = 0;
    back.getOption(1008, value);
    EXPECT_EQ(value, 33);
    EXPECT_EQ(back.getRecordCatchRange(), 222);
    EXPECT_EQ(back.getAutoQuantizeValue()->getValue(), 1);
    EXPECT_EQ(back.getFilters().getChannelStates(), 9);
    EXPECT_EQ(back.getChaseFilters().getChaseStates(), 1);
    EXPECT_EQ(back.getLengthSnapValue()->getValue(), 13);
    EXPECT_EQ(back.getLengthSnapValue()->getLengthSnap()->getSetting(), 13);
    EXPECT_TRUE(back.getControllerSet().test(100));
    EXPECT_EQ(back.getColorModeValue()->getValue(), 3);
    EXPECT_TRUE(back.getQuantize()->isEqual(&dotted));
}

TEST_F(MidiSetup, Version7Fixture)
{
    FMemoryStream* stream = fixture(7);
    PMidiSetup setup;
    ASSERT_TRUE(readInto(setup, stream));
    stream->release();
    EXPECT_EQ(setup.getLegatoOverlap(), 7);
    EXPECT_EQ(setup.getQuantizeSwing(), 3);
    EXPECT_EQ(setup.getNonQuantize(), 12);
    EXPECT_EQ(setup.getLengthCorrection(), -5);
    EXPECT_EQ(setup.getPlayParameterDelay(), -4);
    EXPECT_EQ(setup.getStates(), 0x0105);
    // The fixture has no separate number for this switch. Its 1 comes from the state word 0x0105,
    // so reading has to bring the value into line with the new states.
    EXPECT_EQ(setup.getAutoQuantizeValue()->getValue(), 1);
    EXPECT_EQ(setup.getFilters().getFilterStates(), 0x3);
    auto* grid = dynamic_cast<MGridQuantize*>(setup.getQuantize());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGrid(), 3);
    EXPECT_EQ(grid->getType(), MGridQuantize::kTriplet);
    EXPECT_EQ(setup.getRandomQuantize(), 9);
    EXPECT_EQ(setup.getPitchFilterValue()->getValue(), 0);
    EXPECT_EQ(setup.getMoveInsertValue()->getValue(), 1);
    EXPECT_EQ(setup.getLengthSnapValue()->getValue(), 12);
    EXPECT_EQ(setup.getInsertVelocityValue()->getValue(), 64);
    EXPECT_EQ(setup.getEditFeedbackValue()->getValue(), 0);
    EXPECT_TRUE(setup.getControllerSet().test(1));
    EXPECT_FALSE(setup.getControllerSet().test(7));
    EXPECT_FLOAT_EQ(setup.getIterativeStrength(), 0.25f);
    // The stored scheme has a single colour, so a count of 1 shows that the twelve default entries
    // were dropped and not just overwritten at the front.
    EXPECT_EQ(setup.getColorScheme(2)->getCount(), 1);
    EXPECT_EQ(setup.getColorScheme(2)->getDefaultColor(0) & 0xFFFFFF, UColor::getNamedRGB(2));
    EXPECT_EQ(setup.getColorScheme(1)->getDefaultColor(0) & 0xFFFFFF, UColor::getNamedRGB(1));
    EXPECT_EQ(setup.getColorScheme(3)->getDefaultCount(), 1);
    EXPECT_EQ(setup.getChaseFilters().getChaseStates(), 0x7F);
    EXPECT_EQ(setup.getColorModeValue()->getValue(), 2);
    EXPECT_EQ(setup.getRecordCatchRange(), 250);
}

TEST_F(MidiSetup, Version3FixtureKeepsNewerDefaults)
{
    // This stream ends right after the iterative strength, so the reader must ask for nothing
    // beyond version 3 and leave the later fields at their defaults.
    FMemoryStream* stream = fixture(3);
    PMidiSetup setup;
    ASSERT_TRUE(readInto(setup, stream));
    stream->release();
    EXPECT_FLOAT_EQ(setup.getIterativeStrength(), 0.25f);
    EXPECT_EQ(setup.getColorScheme(2)->getCount(), 12);
    EXPECT_EQ(setup.getChaseFilters().getChaseStates(), 65);
    EXPECT_EQ(setup.getColorModeValue()->getValue(), 0);
    EXPECT_EQ(setup.getRecordCatchRange(), 100);
}

TEST_F(MidiSetup, CutArchiveChangesNothing)
{
    FMemoryStream* full = fixture(7);
    const int64_t size = full->getSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    full->read(bytes.data(), size);
    full->release();
    // Every prefix but the whole: refused, the setup left as it was.
    for (int64_t length = 0; length < size; ++length) {
        auto* cut = new FMemoryStream;
        cut->write(bytes.data(), length);
        cut->seek(0, 0);
        PMidiSetup setup;
        // The bytes still announce version 7, so even a prefix that ends exactly where version 3
        // data would end has to be refused.
        EXPECT_FALSE(readInto(setup, cut)) << length;
        // The states lie near the start of the stream, the colours further on and the catch range
        // last. A reader that stored fields as it went would already hold 0x0105 when a later
        // field ran out.
        EXPECT_EQ(setup.getStates(), 0x883) << length;
        EXPECT_EQ(setup.getRecordCatchRange(), 100) << length;
        EXPECT_EQ(setup.getColorScheme(2)->getCount(), 12) << length;
        cut->release();
    }
}

TEST_F(MidiSetup, DamagedBytesReadCleanly)
{
    FMemoryStream* full = fixture(7);
    const int64_t size = full->getSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    full->read(bytes.data(), size);
    full->release();
    // Every single-byte change either reads or is refused whole.
    for (size_t at = 0; at < bytes.size(); ++at) {
        std::vector<uint8_t> damaged = bytes;
        // Flips bits 0, 2, 5 and 7, so the byte is sure to change. The last byte, 0xFA of the 250,
        // becomes 0x5F and gives a catch range of 95. The same change to the first byte of that
        // number makes it negative, which an accepted read must bring back into 0..300.
        damaged[at] ^= 0xA5;
        auto* stream = new FMemoryStream;
        stream->write(damaged.data(), int64_t(damaged.size()));
        stream->seek(0, 0);
        PMidiSetup setup;
        if (!readInto(setup, stream)) {
            EXPECT_EQ(setup.getStates(), 0x883) << at;
            EXPECT_EQ(setup.getRecordCatchRange(), 100) << at;
        } else {
            EXPECT_GE(setup.getRecordCatchRange(), 0) << at;
            EXPECT_LE(setup.getRecordCatchRange(), 300) << at;
        }
        stream->release();
    }
    FArchive::releaseKeptObjects();
}

TEST_F(MidiSetup, AttributeFormKeepsMissingNames)
{
    PMidiSetup& setup = PMidiSetup::get();
    setup.setOption(1006, -7);
    setup.getInsertVelocityValue()->setValue(90);
    setup.getLengthSnapValue()->setValue(4);
    setup.setState(PMidiSetup::kAutoQuantize, true);
    setup.getFilters().setFilterStates(0x1);
    setup.getChaseFilters().setChaseStates(0x2);
    auto* tree = new FAttributes;
    ASSERT_TRUE(setup.saveAttributes(*tree));
    PMidiSetup back;
    back.loadAttributes(*tree);
    EXPECT_EQ(back.getLengthCorrection(), -7);
    EXPECT_EQ(back.getInsertVelocityValue()->getValue(), 90);
    EXPECT_EQ(back.getLengthSnapValue()->getValue(), 4);
    EXPECT_EQ(back.getAutoQuantizeValue()->getValue(), 1);
    EXPECT_EQ(back.getFilters().getFilterStates(), 0x1);
    EXPECT_EQ(back.getChaseFilters().getChaseStates(), 0x2);
    tree->release();

    auto* partial = new FAttributes;
    // With one name in the tree, the other members must stay as they are. Loading 0 for an absent
    // name would wipe the states and the insert velocity.
    partial->setInt("legatoOverlap", 5);
    PMidiSetup kept;
    kept.loadAttributes(*partial);
    EXPECT_EQ(kept.getLegatoOverlap(), 5);
    EXPECT_EQ(kept.getStates(), 0x883);
    EXPECT_EQ(kept.getInsertVelocityValue()->getValue(), 100);
    partial->release();
}

TEST_F(MidiSetup, SurvivesARunThroughTheSettingsFile)
{
    const char* base = std::getenv("LUMETRA_TEST_TMP");
    const std::filesystem::path folder =
        std::filesystem::path(base ? base : "/tmp") / "midi-setup-settings";
    // A settings file from an earlier run would make the first load succeed, so the folder starts
    // empty.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    FDefaultPool::resetForTesting();
    {
        PMidiSetup setup;
        FDefaultPool::addAutoSaver(&setup, PMidiSetup::kArchiveVersion, 0, "PMidiSetup");
        // There is no file yet, so load returns false, but applyLoaded must still succeed with
        // nothing to apply.
        EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1));
        ASSERT_TRUE(FDefaultPool::applyLoaded());
        setup.setOption(1011, 42);
        setup.getFilters().setChannelFiltered(3, true);
        setup.makeCurrentQuantize(MGridQuantize(5, MGridQuantize::kDotted));
        ASSERT_TRUE(FDefaultPool::save());
        // The pool was given the address of setup and has to forget it before the block destroys
        // the object.
        FDefaultPool::resetForTesting();
    }
    PMidiSetup restored;
    // As the registration allows it (the reset forgot it).
    FDefaultPool::allowObjectClass("MGridQuantize");
    FDefaultPool::addAutoSaver(&restored, PMidiSetup::kArchiveVersion, 0, "PMidiSetup");
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    EXPECT_EQ(restored.getRecordCatchRange(), 42);
    EXPECT_TRUE(restored.getFilters().isChannelFiltered(3));
    auto* grid = dynamic_cast<MGridQuantize*>(restored.getQuantize());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getGrid(), 5);
    EXPECT_EQ(grid->getType(), MGridQuantize::kDotted);
    FDefaultPool::resetForTesting();
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

TEST_F(MidiSetup, JapaneseNamesUseTheWholeWord)
{
    // The translator is one shared instance, so the language is set to us again at the end;
    // ColorSchemes, for one, compares with English text.
    UTranslator::instance().resetForTesting("jp");
    MGridQuantize triplet(3, MGridQuantize::kTriplet);
    CmStr name;
    triplet.getName(name);
    const char* word = UTranslator::instance().translate("Triplet");
    // Grid 3 reads as 1/8. The quantize name has the word for Note in the middle, while the text
    // of length snap 12, the same note length, goes without it.
    EXPECT_EQ(std::string(name.text()), std::string("1/8 ") + UTranslator::instance().translate("Note") + " " + word);
    CmStr snap;
    PLengthSnapValue::textFor(12, "", snap);
    EXPECT_EQ(std::string(snap.text()), std::string("1/8 ") + word);
    UTranslator::instance().resetForTesting("us");
}

TEST_F(MidiSetup, MakingAQuantizeCurrentReachesEveryHolder)
{
    PMidiSetup& setup = PMidiSetup::get();
    MMidiQuantize* current = setup.getQuantize();
    FPresetPointer panel(current, nullptr);
    MGridQuantize eighth(3, MGridQuantize::kStraight);
    setup.makeCurrentQuantize(eighth);
    // eighth lives on the stack, so the setup must take over its contents and not its address.
    EXPECT_NE(setup.getQuantize(), &eighth);
    EXPECT_TRUE(setup.getQuantize()->isEqual(&eighth));
    // The other holder and the setup must agree afterwards, whether the preset was exchanged in
    // both or changed in place.
    EXPECT_EQ(panel.getPreset(), setup.getQuantize());
}

TEST_F(MidiSetup, ControllerListeners)
{
    struct Listener : CmObject {
        int32_t heard = 0;
        bool handleMessage(FMessage*) override
        {
            ++heard;
            return true;
        }
    } a, b;
    PMidiSetup& setup = PMidiSetup::get();
    setup.addControllerListener(&a);
    // Adding a listener twice registers it once: the last broadcast brings a to 1, not 2.
    setup.addControllerListener(&a);
    setup.addControllerListener(&b);
    // The argument names the sender, which does not hear its own change; null leaves nobody out.
    setup.controllersChanged(&a);
    EXPECT_EQ(a.heard, 0);
    EXPECT_EQ(b.heard, 1);
    setup.removeControllerListener(&b);
    setup.controllersChanged(nullptr);
    EXPECT_EQ(a.heard, 1);
    EXPECT_EQ(b.heard, 1);
    // a is a local object and the setup lives on until TearDown, so it has to leave the list
    // before the test returns.
    setup.removeControllerListener(&a);
}

}} // namespace
} // namespace lumetra
