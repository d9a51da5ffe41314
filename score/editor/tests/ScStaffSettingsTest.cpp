// The staff settings panel's controllers over a real score window of two tracks: the
// working copy loaded from the current staff, applied by "OK" as one undo step, the four
// pages' values and what they change, and a preset that keeps the staff's keys.
#include "score/editor/ScStaffSettings.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Voice.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "foundation/messaging/FMessage.h"
#include "framework/GActionProcessor.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "framework/presets/UPresetView.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UControl.h"
#include "ui/skin/UIWizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Builds a two-track score with a frame and status values around it, then drives the staff
// settings panel by choosing menu positions and typing numbers by tag. A test opens the panel on
// one track's staff, changes values through the page controllers, and compares two places: the
// working copy the panel edits and the settings stored on the track. Pressing OK carries the first
// into the second. Tests that need other starting settings store them before opening, since the
// panel loads its copy from the current staff. The last test loads the skin and checks which
// controls are bound to which controller's values.
class ScStaffSettingsTest : public test::ScoreProject {
protected:
    // The order matters: the tracks and their contexts must exist before the frame is made over
    // them, and the frame before the status values are told of it. The global status set outlives
    // a test, so it is put back to its defaults here and again in TearDown.
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        for (const char* name : {"Piano", "Bass"}) {
            MMidiTrackEvent* track = addTrack(name);
            MMidiPartEvent* part = addPart(track, 0, 1920 * 4);
            addNote(part, 0, 480, 48);
            contexts.push_back(contextOf(track, part));
        }
        // Shared mode lets the list and the contexts vector refer to the same objects; the mode is
        // chosen before the first add so that it holds for both entries.
        items.setOwnershipMode(CmContainer::kModeShared);
        for (MContext* c : contexts)
            items.add(c);
        frame = new ScoreFrame(items, nullptr);
        status = new ScStatusValues(contexts[0]);
        // The status values are made from a context alone; this message is how they learn which
        // frame they serve, the counterpart of frameGone in TearDown.
        FMessage init(ScStatusValues::kFrameInitMessage);
        init.setObject("ScoreFrame", frame, 0);
        status->handleMessage(&init);
    }
    // Takes things down from the outside in: the panel uses both frame and status, so it goes
    // first, and the status is told that the frame is leaving while the frame pointer still
    // stands. The base class removes the project last, after what was built on it.
    void TearDown() override
    {
        // A test that does not open the panel leaves the holder null.
        if (holder)
            holder->release();
        status->frameGone(frame);
        frame->release();
        status->release();
        items.removeAll();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // Finds the staff by track index along the score's linked list, or returns null. Staves are
    // made again when settings are applied, so ask anew after an OK instead of keeping the
    // pointer.
    Voice* staffOf(int16_t track) const
    {
        for (Voice* s = frame->getScore()->firstStaff; s; s = s->nextStaff)
            if (s->trackIndex == track)
                return s;
        return nullptr;
    }
    // The panel opened on the track's staff.
    void open(int16_t track)
    {
        // The staff has to be current before the holder is built, because the panel takes its
        // working copy and title from the current staff. Call open once per test: a second call
        // would overwrite the holder without releasing the first.
        frame->getScore()->setCurrentStaff(staffOf(track), false);
        holder = new ScStaffSettingsHolder(frame, status);
        holder->common()->setTitleSink([this](const std::string& t) { titles.push_back(t); });
    }
    // Reads what the track itself holds, whatever the panel is editing, so comparing it with
    // working() shows whether an edit has been applied.
    ScoreStaffAccess stored(int16_t track) const { return ScoreStaffAccess(frame->getScore()->context, track); }
    // Refers to the object being edited at the time of the call. Replacing the preset changes
    // which object that is, so a reference kept across such a replacement would miss later edits.
    VoiceData& working() const { return holder->common()->settings(); }
    int32_t undoSteps() const { return root->getActionProcessor()->countUndoActions(); }
    // Stores the settings on the track as the window's "OK" would.
    void storeOn(int16_t track, const VoiceData& settings)
    {
        // applyToStaff leaves its changes as commands of the frame, and commitCommands ends them
        // as a step. It therefore adds to the undo count, which is why a test counting steps takes
        // its starting count afterwards.
        applyToStaff(settings, *staffOf(track));
        frame->commitCommands();
    }

    std::vector<MContext*> contexts;
    CmArray items{0, 4};
    ScoreFrame* frame = nullptr;
    ScStatusValues* status = nullptr;
    // Null until open; holds the reference that TearDown releases.
    ScStaffSettingsHolder* holder = nullptr;
    // Titles passed to the sink, oldest first, so that a test can check both the latest text and
    // that no further one came.
    std::vector<std::string> titles;
};

// Follows edits from three pages through one OK, then through a second OK and two undos. It also
// checks that the staff is found again by its track after the staves are remade, since the old
// staff pointer no longer serves.
TEST_F(ScStaffSettingsTest, EditsStayInTheWorkingCopyUntilOkWritesThemAsOneUndoStep)
{
    open(1);
    ASSERT_EQ(holder->common()->working().staff, staffOf(1));
    EXPECT_EQ(holder->common()->panelTitle(), "Staff Settings - Bass");
    // Every page answers its own names, each value owned under its tag.
    struct Named {
        ScStaffPageController* page;
        const char* name;
        int32_t tag;
    } names[] = {{holder->main(), "sb1", 22},       {holder->main(), "instr", 59},      {holder->main(), "staffMode", 61},
                 {holder->options(), "Size", 48},   {holder->options(), "StemDown", 57}, {holder->poly(), "staffMode", 61},
                 {holder->poly(), "Presets", 60},   {holder->tab(), "String6", 70},      {holder->tab(), "MidiChan", 72}};
    for (const Named& n : names) {
        UValue* v = n.page->findValue(n.name, 0);
        ASSERT_NE(v, nullptr) << n.name;
        EXPECT_EQ(v->getTag(), n.tag) << n.name;
        EXPECT_EQ(v->getOwner(), n.page) << n.name;
        EXPECT_EQ(n.page->getValue(nullptr, n.tag), v) << "a tag without a name gives the same value: " << n.name;
    }
    // Both pages use the name "staffMode" and tag 61, yet each owns a value object of its own, so
    // a lookup has to go through the right page.
    EXPECT_NE(holder->main()->findValue("staffMode", 0), holder->poly()->findValue("staffMode", 0));
    EXPECT_EQ(holder->common()->findValue("OK", 0)->getTag(), 1);
    EXPECT_EQ(holder->common()->findValue("Cancel", 0)->getTag(), -1);
    EXPECT_EQ(holder->common()->findValue("Apply", 0), nullptr);
    EXPECT_EQ(holder->common()->getValue(nullptr, 1), holder->common()->okValue());
    EXPECT_EQ(holder->common()->getValue(nullptr, -1), holder->common()->findValue("Cancel", 0));
    EXPECT_EQ(holder->common()->getValue(nullptr, 2), nullptr);
    EXPECT_EQ(holder->main()->lookup("Tablature"), static_cast<UDescriptionClient*>(holder->tab()));

    const int32_t before = undoSteps();
    holder->main()->choose(22, 1);  // clef position 1: code 8
    holder->options()->choose(48, 150);
    // Tabmode goes on first here, so picking "Bass" next recounts the lines to four. The other
    // order ends at four too, because switching Tabmode on recounts as well.
    holder->tab()->choose(64, 1);
    holder->tab()->choose(63, 1); // "Bass"
    EXPECT_EQ(working().keyClef.upperClef, 8);
    EXPECT_EQ(working().size.numLines, 4);
    EXPECT_EQ(stored(1).keyClef().upperClef, 0) << "nothing reaches the staff before OK";
    EXPECT_EQ(undoSteps(), before);

    holder->common()->okValue()->changeValue(1);
    EXPECT_EQ(undoSteps(), before + 1) << "one undo step";
    EXPECT_EQ(stored(1).keyClef().upperClef, 8);
    EXPECT_EQ(stored(1).size().system, 150);
    EXPECT_EQ(stored(1).size().numLines, 4);
    // Bit 0x1 of the instrument flags is Tabmode, and 43 is the first string of the "Bass" entry,
    // so both tablature edits arrived with the clef and the size.
    EXPECT_EQ(stored(1).instrument().flags & 0x1, 1);
    EXPECT_EQ(stored(1).instrument().strings[0], 43);
    EXPECT_EQ(stored(0).size().numLines, 5) << "the other staff keeps its settings";
    ASSERT_NE(frame->getScore()->currentStaff, nullptr);
    EXPECT_EQ(frame->getScore()->currentStaff->trackIndex, 1) << "the same staff is current again";
    EXPECT_EQ(holder->common()->working().staff, frame->getScore()->currentStaff);
    // The staves made again show the stored lines: four on the tablature, five beside it.
    for (Voice* staff = frame->getScore()->firstStaff; staff; staff = staff->nextStaff)
        EXPECT_EQ(staff->numLines, staff->trackIndex == 1 ? 4 : 5) << staff->trackIndex;
    // String 3 without a pitch leaves two lines, and so two lines shown.
    holder->tab()->choose(67, 0);
    // Tags 65 to 70 are strings 1 to 6, so tag 67 cleared the third one. The count stops there,
    // and two lines are left.
    holder->common()->okValue()->changeValue(1);
    ASSERT_NE(frame->getScore()->currentStaff, nullptr);
    EXPECT_EQ(stored(1).size().numLines, 2);
    EXPECT_EQ(frame->getScore()->currentStaff->numLines, 2);
    root->getActionProcessor()->undo();

    // The first undo took back the second OK, returning from two lines to four. This one takes
    // back the first OK, so the clef is code 0 and the staff has five lines again.
    root->getActionProcessor()->undo();
    EXPECT_EQ(stored(1).keyClef().upperClef, 0);
    EXPECT_EQ(stored(1).size().numLines, 5);
}

TEST_F(ScStaffSettingsTest, AnotherCurrentStaffDropsUnappliedEditsAndRetitlesThePanel)
{
    open(1);
    holder->options()->choose(48, 200);
    EXPECT_EQ(working().size.system, 200);
    frame->getScore()->setCurrentStaff(staffOf(0), false);
    // This notice makes the panel compare the score's current staff with the one it loaded. They
    // differ, so the unapplied 200 is dropped and the default 100 of the other staff is read.
    status->changed(1);
    EXPECT_EQ(holder->common()->working().staff, staffOf(0));
    EXPECT_EQ(working().size.system, 100);
    EXPECT_EQ(holder->options()->findValue("Size", 0)->getValue(), 100) << "the pages reload";
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "Staff Settings - Piano");
    // The same staff again loads nothing.
    const size_t retitled = titles.size();
    // The same notice with the staff unchanged must not reload, or edits in progress would be lost
    // on unrelated status changes; the unchanged number of titles shows that it did not.
    status->changed(1);
    EXPECT_EQ(titles.size(), retitled);
}

// The key is worked out from the staff, not from the preset: going from transposition 0 to 2 is a
// whole tone, which adds two sharps, so key 1 becomes 3. Clef, size and transposition do come from
// the preset.
TEST_F(ScStaffSettingsTest, APresetKeepsTheStaffsKeysMovedByTheChangeOfTransposition)
{
    VoiceData ownKeys;
    ownKeys.keyClef.upperKey = 1; // G major
    ownKeys.keyClef.lowerKey = 1;
    ownKeys.instrument.transpose = 0;
    storeOn(1, ownKeys);
    open(1);
    auto* preset = new VoiceData();
    preset->instrument.transpose = 2;
    // Key 7 differs from both the staff's own key and the expected result, so it would show up if
    // the preset's keys were taken over.
    preset->keyClef.upperKey = preset->keyClef.lowerKey = 7;
    preset->keyClef.upperClef = 1;
    preset->size.system = 75;
    // The preset list value applies a choice by replacing the object its pointer points at.
    FPresetPointerList::getGlobal().replacePreset(holder->common()->presetPointer().getPreset(), preset, nullptr);
    EXPECT_EQ(working().keyClef.upperKey, 3) << "G major moved up a whole tone is A major";
    EXPECT_EQ(working().keyClef.lowerKey, 3);
    EXPECT_EQ(working().instrument.transpose, 2);
    EXPECT_EQ(working().keyClef.upperClef, 1);
    EXPECT_EQ(working().size.system, 75);
    EXPECT_EQ(holder->main()->findValue("Semitones", 0)->getValue(), 2) << "the pages show the preset";
    EXPECT_EQ(holder->main()->findValue("sb1", 0)->getValue(), ScStaffMainController::clefPosition(1));
    // An edit afterwards goes into the object the pointer points at.
    holder->options()->choose(48, 80);
    EXPECT_EQ(preset->size.system, 80);
    // The pointer lets go of the preset before the test gives up its own reference from new;
    // otherwise the panel could be left pointing at a released object.
    holder->common()->presetPointer().setPreset(nullptr);
    preset->release();
}

TEST_F(ScStaffSettingsTest, TheMainPageTransposesKeysAndFindsTheInstrumentOfTheSemitones)
{
    open(1);
    ScStaffMainController& page = *holder->main();
    UValue* semitones = page.findValue("Semitones", 0);
    UValue* instrument = page.findValue("instr", 0);
    page.choose(59, 7); // "French Horn"
    EXPECT_EQ(working().instrument.transpose, 7);
    EXPECT_EQ(semitones->getValue(), 7);
    EXPECT_EQ(working().keyClef.upperKey, 1) << "C major a fifth up is G major";
    EXPECT_EQ(working().keyClef.lowerKey, 1);
    // The way back from semitones to an instrument is not unique. Entry 7 was chosen above and
    // gave 7 semitones, but typing 7 searches from the start of the list and stops at entry 3.
    page.choose(58, 7);
    EXPECT_EQ(instrument->getValue(), 3) << "the first entry of 7 semitones: English Horn";
    page.choose(58, 1);
    EXPECT_EQ(instrument->getValue(), 0) << "no entry has 1: Other Transpose";
    EXPECT_EQ(working().instrument.transpose, 1);
    // The bounds of the semitones.
    struct Case {
        int32_t typed, kept;
    } cases[] = {{-49, -48}, {-48, -48}, {-47, -47}, {47, 47}, {48, 48}, {49, 48}};
    // Typed semitones are clamped to -48 through 48 instead of being refused; the cases stand just
    // outside, on and just inside both bounds.
    for (const Case& c : cases) {
        page.choose(58, c.typed);
        EXPECT_EQ(working().instrument.transpose, c.kept) << c.typed;
    }
    page.choose(58, -12);
    EXPECT_EQ(instrument->getValue(), 1) << "Piccolo";
}

// The clef and key menus serve two staves. With "LowerStaff" off a key choice sets both keys; with
// it on, the choice goes to the lower staff alone and leaves the upper one as it was.
TEST_F(ScStaffSettingsTest, TheKeyMenuChangesTheLowerKeyAloneOnlyWithLowerStaffOnAPianoStaff)
{
    VoiceData split;
    split.polyphonic.setMode(Polyphonic::kSplit);
    storeOn(0, split);
    open(0);
    ScStaffMainController& page = *holder->main();
    page.choose(23, 9); // position 9: code 10
    EXPECT_EQ(working().keyClef.upperKey, 10);
    EXPECT_EQ(working().keyClef.lowerKey, 10);
    page.choose(24, 1);
    EXPECT_EQ(page.findValue("LowerStaff", 0)->getValue(), 1) << "a split staff has two staves";
    // Position 0 holds code 7, so the lower key becomes 7 while the upper keeps the 10 chosen
    // before. Menu positions and stored codes are different numbers and must be converted.
    page.choose(23, 0);
    EXPECT_EQ(working().keyClef.upperKey, 10);
    EXPECT_EQ(working().keyClef.lowerKey, 7);
    page.choose(22, 2);
    EXPECT_EQ(working().keyClef.lowerClef, 7);
    EXPECT_EQ(working().keyClef.upperClef, 0);

    // One staff: the reload switches "LowerStaff" off again.
    page.choose(61, 0);
    // Mode position 0 made this a single staff, so the attempt to turn the switch on does not last
    // and later choices cannot go to a staff that is not there.
    page.choose(24, 1);
    EXPECT_EQ(page.findValue("LowerStaff", 0)->getValue(), 0);
}

TEST_F(ScStaffSettingsTest, StoredCodesShowTheirTablePositionAndUnknownOnesTheLast)
{
    for (int32_t i = 0; i < ScStaffMainController::kClefs; ++i)
        EXPECT_EQ(ScStaffMainController::clefPosition(ScStaffMainController::kClefCodes[i]), i);
    for (int32_t i = 0; i < ScStaffMainController::kKeys; ++i)
        EXPECT_EQ(ScStaffMainController::keyPosition(ScStaffMainController::kKeyCodes[i]), i);
    // Codes 17 and -1 are in no table entry, so they fall back to the last clef position, 16. A
    // stored code from outside the table therefore still gives the menu a valid position.
    EXPECT_EQ(ScStaffMainController::clefPosition(17), 16);
    EXPECT_EQ(ScStaffMainController::clefPosition(-1), 16);
    EXPECT_EQ(ScStaffMainController::keyPosition(8), 14) << "8 is in no menu position";
    EXPECT_EQ(ScStaffMainController::keyPosition(16), 14);

    ScQuantizeLengthValue lengths;
    EXPECT_EQ(lengths.countStrings(), 10);
    // showTicks looks for the entry with exactly that many ticks. 320 has one; 100 has none, so
    // the earlier choice stays and is not rounded to a neighbour.
    lengths.showTicks(320);
    EXPECT_EQ(lengths.getTicks(), 320);
    lengths.showTicks(100);
    EXPECT_EQ(lengths.getTicks(), 320) << "a count no entry has leaves the choice";
}

TEST_F(ScStaffSettingsTest, TheQuantizeSwitchesSetTheirBitsAndDevAndAdaptFollowAutoQuantize)
{
    open(1);
    ScStaffMainController& page = *holder->main();
    page.choose(28, 0);
    EXPECT_FALSE(page.findValue("Dev", 0)->isEnabled());
    EXPECT_FALSE(page.findValue("Adapt", 0)->isEnabled());
    page.choose(28, 1);
    EXPECT_TRUE(page.findValue("Dev", 0)->isEnabled());
    struct Bit {
        int32_t tag, bit;
    } bits[] = {{26, 0x4}, {27, 0x2}, {28, 0x8}, {32, 0x800}, {33, 0x1000}, {34, 0x10}, {35, 0x400}};
    // Sets and clears one switch at a time. Tag 28 is auto quantize and is off again after its own
    // row, so the rows behind it also show that their bits can be stored while it is off.
    for (const Bit& b : bits) {
        page.choose(b.tag, 1);
        EXPECT_EQ(working().quantize.quantize.flags & b.bit, b.bit) << b.tag;
        page.choose(b.tag, 0);
        EXPECT_EQ(working().quantize.quantize.flags & b.bit, 0) << b.tag;
    }
    // Unlike the switches above, tag 25 is kept in the key and clef flags, not in the quantize
    // flags.
    page.choose(25, 1);
    EXPECT_EQ(working().keyClef.flags & 0x1, 1);
    page.choose(29, 9); // " 4T"
    EXPECT_EQ(working().quantize.quantize.notes, 320);
    EXPECT_EQ(working().quantize.quantize.rests, 120) << "without the command key the rests keep theirs";
    page.choose(30, 0);
    EXPECT_EQ(working().quantize.quantize.rests, 30);
}

TEST_F(ScStaffSettingsTest, TheOptionsPageStoresSizesDrumFlagsAndTheInvertedRestSwitch)
{
    open(1);
    ScStaffOptionsController& page = *holder->options();
    struct Space {
        int32_t typed, stored;
    } spaces[] = {{-3, 1}, {-2, 1}, {-1, 2}, {4, 7}, {5, 8}, {6, 8}};
    // The stored line space is the typed number plus 3, clamped to 1 through 8: typed -1 gives 2
    // and 4 gives 7, while -3 would give 0 and is kept at 1, and 6 would give 9 and is kept at 8.
    for (const Space& s : spaces) {
        page.choose(47, s.typed);
        EXPECT_EQ(working().size.linespace, s.stored) << s.typed;
    }
    struct Size {
        int32_t typed, stored;
    } sizes[] = {{24, 25}, {25, 25}, {26, 26}, {249, 249}, {250, 250}, {251, 250}};
    // The size is stored as typed, but held between 25 and 250.
    for (const Size& s : sizes) {
        page.choose(48, s.typed);
        EXPECT_EQ(working().size.system, s.stored) << s.typed;
    }
    page.choose(43, 1);
    EXPECT_EQ(working().quantize.quantize.flags & 0x4000, 0) << "ConsolidateRests on clears the bit";
    page.choose(43, 0);
    EXPECT_EQ(working().quantize.quantize.flags & 0x4000, 0x4000);

    // The single line needs the score's drum map.
    UValue* single = page.findValue("SingleLineDrumStaff", 0);
    EXPECT_FALSE(single->isEnabled());
    // Tried before the drum map is on: the choice is ignored, so neither bit 0x2 nor the line
    // count changes.
    page.choose(52, 1);
    EXPECT_EQ(working().drum.flags & 0x2, 0);
    EXPECT_EQ(working().size.numLines, 5);
    page.choose(51, 1);
    EXPECT_TRUE(single->isEnabled());
    // With the drum map on (bit 0x1) the same choice now sets bit 0x2 as well. It also forces one
    // line and locks "SystemLines", which could otherwise contradict the single line.
    page.choose(52, 1);
    EXPECT_EQ(working().drum.flags & 0x3, 0x3);
    EXPECT_EQ(working().size.numLines, 1);
    EXPECT_EQ(page.findValue("SystemLines", 0)->getValue(), 1);
    EXPECT_FALSE(page.findValue("SystemLines", 0)->isEnabled());
    EXPECT_TRUE(page.findValue("C-2", 0)->isEnabled());
    page.choose(52, 0);
    EXPECT_EQ(working().size.numLines, 5);
    EXPECT_TRUE(page.findValue("SystemLines", 0)->isEnabled());

    EXPECT_FALSE(page.findValue("StemUp", 0)->isEnabled());
    page.choose(50, 1);
    EXPECT_TRUE(page.findValue("StemUp", 0)->isEnabled());
    // Fixed stem lengths stop at -99, so -100 is raised by one; 99 is still accepted unchanged for
    // the other direction.
    page.choose(56, -100);
    EXPECT_EQ(working().drum.fixedUp, -99);
    page.choose(57, 99);
    EXPECT_EQ(working().drum.fixedDown, 99);
    // Tags that edit nothing.
    const VoiceData before(working());
    // The comparison works because the settings were copied just before: a choice on one of these
    // tags must leave the whole working copy equal to that copy.
    for (int32_t tag : {38, 45, 49})
        page.choose(tag, 1);
    EXPECT_TRUE(working().isEqual(&before));
}

TEST_F(ScStaffSettingsTest, TablatureLinesCountTheStringsUpToTheFirstWithoutAPitch)
{
    open(1);
    ScStaffTabController& page = *holder->tab();
    // The strings are filled in even with Tabmode off, but the line count stays at the default
    // five until the mode is switched on.
    page.choose(63, 1); // "Bass" with Tabmode off: the strings, no recount
    EXPECT_EQ(working().instrument.strings[3], 28);
    EXPECT_EQ(working().size.numLines, 5);
    EXPECT_EQ(page.findValue("String1", 0)->getValue(), 43);
    page.choose(64, 1);
    EXPECT_EQ(working().size.numLines, 4) << "Bass gives four lines";
    page.choose(63, 0);
    EXPECT_EQ(working().size.numLines, 6) << "Guitar gives six";
    // Clearing string 3 cuts the count to two, although string 4 still holds 50: the count runs
    // from string 1 and ends at the first zero.
    page.choose(67, 0);
    EXPECT_EQ(working().size.numLines, 2) << "string 3 at 0 leaves two, whatever 4 to 6 hold";
    EXPECT_EQ(working().instrument.strings[3], 50);
    // Tabmode must go off before the pitch is typed. With it on, giving string 3 a pitch again
    // would recount the lines and hide what is checked here.
    page.choose(64, 0);
    page.choose(67, 55);
    EXPECT_EQ(working().size.numLines, 2) << "no recount while Tabmode is off";
    page.choose(71, 1);
    page.choose(72, 1);
    // Tags 71 and 72 set bits 0x2 and 0x4. Bit 0x1 is clear because Tabmode was switched off
    // above, so the whole value is 0x6.
    EXPECT_EQ(working().instrument.flags, 0x6);
    // A string holds a MIDI pitch, so 128 is brought down to 127.
    page.choose(65, 128);
    EXPECT_EQ(working().instrument.strings[0], 127);
}

// Going from split to polyphonic by way of single would lose the split point, because single sets
// it to 0. The panel remembers the 55 it loaded, and after OK the track holds it again.
TEST_F(ScStaffSettingsTest, ASplitStaffSwitchedToPolyphonicKeepsItsSplitPointAfterOk)
{
    VoiceData split;
    split.polyphonic.setMode(Polyphonic::kSplit);
    split.polyphonic.splitNote = 55;
    storeOn(0, split);
    open(0);
    EXPECT_EQ(holder->common()->rememberedSplit(), 55);
    EXPECT_TRUE(holder->main()->findValue("Splitpoint", 0)->isEnabled());
    holder->main()->choose(61, 0); // single clears the split note
    EXPECT_EQ(working().polyphonic.splitNote, 0);
    holder->poly()->choose(61, 2);
    EXPECT_TRUE(holder->poly()->findValue("Presets", 0)->isEnabled());
    holder->common()->okValue()->changeValue(1);
    EXPECT_EQ(stored(0).polyphonic().on, 1);
    EXPECT_EQ(stored(0).polyphonic().splitNote, 55);
    EXPECT_EQ(holder->common()->rememberedSplit(), 0) << "forgotten once used";
}

TEST_F(ScStaffSettingsTest, TheVoiceListSwitchesVoicesOnTheLowestFreeChannelAndIgnoresClicksUnlessPolyphonic)
{
    open(1);
    ScStaffPolyController& page = *holder->poly();
    ScVoiceListDef list(&page);
    // This reference stays good for the whole test because the preset object is not replaced and
    // OK is not pressed; the voicing preset chosen below writes into the same object.
    Polyphonic& p = working().polyphonic;
    const Polyphonic single(p);
    // The last argument of click is the menu choice, with -1 for a plain click. The channel column
    // needs a choice and is therefore tried separately below.
    for (int32_t column : {1, 3, 4, 5, 6})
        EXPECT_FALSE(list.click(column, 0, -1)) << column;
    EXPECT_FALSE(list.click(ScVoiceListDef::kChan, 0, 4));
    EXPECT_TRUE(p.equals(single)) << "a single staff's voices are left alone";
    EXPECT_EQ(list.cellText(ScVoiceListDef::kOn, 0), "") << "no check marks unless polyphonic";

    page.choose(61, 2);
    page.choose(60, 2); // "Optimize Four Voices"
    // Channel -1 means that the voice is off. Clearing every voice first leaves the channels set
    // below as the sole ones in use.
    EXPECT_EQ(p.getMode(), Polyphonic::kPolyphonic) << "a voicing preset keeps the mode";
    for (int32_t v = 0; v < Polyphonic::kVoiceCount; ++v)
        p.voices[v].channel = -1;
    // Voices 1..7 on 0, 2, 1, 3, 5, 4, 6: voice 8 takes 7, the lowest free one.
    const int8_t taken[] = {0, 2, 1, 3, 5, 4, 6};
    for (int32_t v = 0; v < 7; ++v)
        p.voices[v].channel = taken[v];
    EXPECT_TRUE(list.click(ScVoiceListDef::kOn, 7, -1));
    EXPECT_EQ(p.voices[7].channel, 7);
    EXPECT_EQ(list.cellText(ScVoiceListDef::kChan, 7), "8");
    // Voice index 2 holds channel 1, so switching it off frees 1. Switching it on again searches
    // from 0, finds 0 taken and gets 1 back.
    EXPECT_TRUE(list.click(ScVoiceListDef::kOn, 2, -1));
    EXPECT_EQ(p.voices[2].channel, -1);
    EXPECT_EQ(list.cellText(ScVoiceListDef::kChan, 2), "Off");
    EXPECT_TRUE(list.click(ScVoiceListDef::kOn, 2, -1));
    EXPECT_EQ(p.voices[2].channel, 1) << "the freed channel is the lowest again";
    // Channel 0 belongs to voice 0, so the choice is refused and voice 2 keeps channel 1. Channel
    // 15 is free and the highest accepted; 16 is out of range. The cells show these numbers plus
    // one.
    EXPECT_FALSE(list.click(ScVoiceListDef::kChan, 2, 0)) << "a channel another voice uses is refused";
    EXPECT_TRUE(list.click(ScVoiceListDef::kChan, 2, 15));
    EXPECT_EQ(p.voices[2].channel, 15);
    EXPECT_FALSE(list.click(ScVoiceListDef::kChan, 2, 16));
    // Flags and stems.
    const uint8_t before = p.voices[0].attributes;
    EXPECT_TRUE(list.click(ScVoiceListDef::kShow, 0, -1));
    EXPECT_EQ(p.voices[0].attributes, before ^ 0x20);
    EXPECT_EQ(list.cellText(ScVoiceListDef::kShow, 0), (before & 0x20) ? "" : "x");
    // The stem setting takes the top two bits of the attributes, hence the shift by 6. Choice 3
    // would fit in the bits but is refused, so the last accepted value, 2, stays.
    for (int32_t stem : {0, 1, 2}) {
        EXPECT_TRUE(list.click(ScVoiceListDef::kStem, 0, stem));
        EXPECT_EQ(p.voices[0].attributes >> 6, stem);
    }
    EXPECT_EQ(list.cellText(ScVoiceListDef::kStem, 0), "Auto");
    EXPECT_FALSE(list.click(ScVoiceListDef::kStem, 0, 3));
    EXPECT_EQ(p.voices[0].attributes & 0x3F, (before ^ 0x20) & 0x3F) << "the stem leaves the other flags";
}

// Walks the view tree depth first, a parent before its children, and adds every view to one list
// and those that are controls to the other as well. The lists do not hold references, so they must
// not be used once the root is released.
void collectControls(UView* root, std::vector<UControl*>& controls, std::vector<UView*>& all)
{
    all.push_back(root);
    if (auto* control = dynamic_cast<UControl*>(root))
        controls.push_back(control);
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        collectControls(child, controls, all);
}

TEST_F(ScStaffSettingsTest, TheProgramsSkinBindsEveryPagesNamesToItsOwnController)
{
    // The skin must be loaded before buildContent, which makes the panel's views from its
    // descriptions.
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)));
    open(1);
    UView* content = holder->buildContent();
    ASSERT_NE(content, nullptr);
    std::vector<UControl*> controls;
    std::vector<UView*> all;
    collectControls(content, controls, all);
    // Counts the controls that hold this very value object. Comparing pointers, not names, tells
    // apart the values that two pages offer under the same name.
    const auto boundTo = [&](UValue* value) {
        return std::count_if(controls.begin(), controls.end(), [value](UControl* c) { return c->getValue() == value; });
    };
    struct Bound {
        UDialogController* page;
        const char* name;
    } bound[] = {{holder->main(), "sb1"},           {holder->main(), "sb2"},         {holder->main(), "instr"},
                 {holder->options(), "AddSpace"},   {holder->options(), "StemDown"}, {holder->poly(), "staffMode"},
                 {holder->poly(), "Presets"},       {holder->tab(), "Tabmode"},      {holder->tab(), "Instr"},
                 {holder->tab(), "String6"},        {holder->common(), "OK"},        {holder->common(), "Cancel"}};
    for (const Bound& b : bound)
        EXPECT_GE(boundTo(b.page->findValue(b.name, 0)), 1) << b.name;
    // One staff mode where the pages show together: the polyphonic page's.
    EXPECT_EQ(boundTo(holder->main()->findValue("staffMode", 0)), 0);
    EXPECT_EQ(boundTo(holder->poly()->findValue("staffMode", 0)), 1);
    // Clef and key by name, as their menus list them: the first and last clef positions, and
    // the key positions from seven sharps through C major to seven flats.
    const auto shown = [&](const char* name, int32_t position) {
        // Sets the position on the value directly and reads back the text it would show; a null
        // text is turned into an empty string, since std::string cannot be built from null.
        UValue* value = holder->main()->findValue(name, 0);
        value->setValue(position);
        CmStr text;
        value->getString(text);
        return std::string(text.text() ? text.text() : "");
    };
    EXPECT_EQ(shown("sb1", 0), "Treble");
    EXPECT_EQ(shown("sb1", 1), "Treble 8va");
    EXPECT_EQ(shown("sb1", ScStaffMainController::kClefs - 1), "-") << "the tablature glyph's kind has no name";
    EXPECT_EQ(shown("sb2", 0), "C# maj/A# min");
    EXPECT_EQ(shown("sb2", 7), "C maj/A min");
    EXPECT_EQ(shown("sb2", ScStaffMainController::kKeys - 1), "Cb maj/Ab min");
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](UView* v) { return v->isA("ScVoiceListView"); }));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](UView* v) { return v->isA("ScFixedStemPreview"); }));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](UView* v) { return v->isA("ScKeyClefPreview"); }));
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](UView* v) { return v->isA("UPresetView"); }));
    EXPECT_GT(content->getFrame().getWidth(), 600);
    const auto page = std::find_if(all.begin(), all.end(), [](UView* v) { return v->getName().compare("Main") == 0; });
    ASSERT_NE(page, all.end());
    ASSERT_TRUE((*page)->isA("UBaseView"));
    EXPECT_EQ(static_cast<UBaseView*>(*page)->getHelpKey().compare("Staff Settings"), 0) << "the description's help reference";
    // The views go before the wizard is reset, since they were built from its skin; the reset
    // keeps the loaded skin from reaching later tests through the shared instance.
    content->release();
    UIWizard::resetForTests();
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra
