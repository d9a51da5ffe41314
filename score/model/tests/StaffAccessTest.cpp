// A staff's settings on its track: the records its track event keeps under their ids, the
// defaults where it keeps none, and VoiceData written to a staff and read back from it,
// each part its own undo step.
#include "devices/core/PStudio.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MArchiveClasses.h"
#include "model/commands/MAttributeCommand.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/VoiceData.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace lumetra::test {
namespace {

// The parts and staves below span 4 * kBar, which is 7680.
constexpr int32_t kBar = 1920;

// Runs a command and gives up the caller's reference to it. The command cannot be undone
// afterwards, so tests that need undo call execute, undo and release themselves.
void perform(MSetStaffParam* command)
{
    // A failed ASSERT leaves only this helper: it keeps the null from being used here, but the
    // calling test runs on with its next line.
    ASSERT_NE(command, nullptr);
    command->execute();
    command->release();
}

TEST_F(ScoreProject, ATrackWithoutRecordsReadsTheDefaultsAndAStoredRecordOnceItsCommandRan)
{
    MMidiTrackEvent* track = addTrack("Piano");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    open({contextOf(track, part)});
    // The index is the position in the list handed to open, so open has to come first and 0 means
    // the single track given there.
    const ScoreStaffAccess staff(context, 0);
    ASSERT_EQ(staff.owner(), track);
    // The temporary unique_ptr lives until the end of the full expression, so the raw pointer
    // taken from it stays valid while isEqual compares.
    EXPECT_TRUE(staff.keyClef().isEqual(&*std::make_unique<StaffKeyClefAttrib>()));
    EXPECT_TRUE(staff.polyphonic().equals(Polyphonic()));
    EXPECT_EQ(staff.size().system, 100);

    StaffKeyClefAttrib changed;
    changed.upperKey = 3;
    changed.lowerClef = 4;
    // The setter only builds the command. The caller owns the result and has to execute and
    // release it, and can undo it in between.
    MSetStaffParam* command = staff.setKeyClef(changed);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->getAttributeId(), StaffAttributeAccess::kKeyClefId);
    EXPECT_EQ(staff.keyClef().upperKey, 0) << "nothing changes before the command runs";
    command->execute();
    EXPECT_EQ(staff.keyClef().upperKey, 3);
    EXPECT_EQ(staff.keyClef().lowerClef, 4);
    // Changing the local record after the command ran must not reach the track. If the stored
    // record were this object, the next read would give 5 instead of 3.
    changed.upperKey = 5;
    EXPECT_EQ(staff.keyClef().upperKey, 3) << "the track keeps a copy";
    // There was no record before the command, so undo leads back to the default key 0 and not to
    // some earlier stored value.
    command->undo();
    EXPECT_EQ(staff.keyClef().upperKey, 0);
    command->release();

    // A value of another class under 'Size' is not the staff's size.
    auto* wrong = new StaffDrumAttrib();
    // The test drops its own reference right after this call, so from then on it relies on the
    // container to keep the object.
    track->getAttributes().setObject(StaffAttributeAccess::kSizeId, wrong, CmContainer::kModeShared);
    wrong->release();
    // The size read has to check the class of what it finds under its id. The drum record is
    // passed over and the default of 5 lines is given.
    EXPECT_EQ(staff.size().numLines, 5);
    // The drum settings are looked up under their own id, so the drum record filed under the
    // size's id does not show here either; -12 is the default.
    EXPECT_EQ(staff.drum().fixedUp, -12);

    // Tracks the context does not hold: no owner, the defaults, no commands.
    for (int16_t index : {int16_t(-1), int16_t(1)}) {
        // The context holds one track, so -1 lies just below the valid indexes and 1 just past
        // them.
        const ScoreStaffAccess outside(context, index);
        EXPECT_EQ(outside.owner(), nullptr) << index;
        EXPECT_EQ(outside.instrument().strings[0], 64) << index;
        // Setters answer null for such a staff, so a caller has to check the command before
        // running it.
        EXPECT_EQ(outside.setDrum(StaffDrumAttrib()), nullptr) << index;
    }
}

TEST_F(ScoreProject, AStaffsNamesFallBackToItsTracksNameOnlyWhenAsked)
{
    MMidiTrackEvent* track = addTrack("Violin");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    open({contextOf(track, part)});
    const ScoreStaffAccess staff(context, 0);
    // The text starts out filled so that a failed read can be told from one that empties it:
    // without a record and without the fallback, the argument stays as it was.
    CmStr text("kept");
    EXPECT_FALSE(staff.shortName(text, false));
    EXPECT_STREQ(text.text(), "kept");
    EXPECT_TRUE(staff.longName(text, true));
    EXPECT_STREQ(text.text(), "Violin");
    perform(staff.setShortName("Vl."));
    // A null name still leaves a record. That is why the read with the fallback allowed, three
    // lines on, gives the empty text and no longer "Violin".
    perform(staff.setLongName(nullptr));
    EXPECT_TRUE(staff.shortName(text, false));
    EXPECT_STREQ(text.text(), "Vl.");
    EXPECT_TRUE(staff.longName(text, true));
    EXPECT_STREQ(text.text(), "") << "a stored empty name is the name";
    EXPECT_STREQ(staff.trackName(), "Violin");
    // Renaming the track is an undoable step; an empty or missing name gives the default.
    struct Rename {
        const char* text;
        const char* named;
    } renames[] = {{"Viola", "Viola"}, {"", "Track"}, {nullptr, "Track"}};
    // Each round undoes its rename, so every case starts from "Violin" again and the cases do not
    // depend on their order.
    for (const Rename& r : renames) {
        MRenameCommand* rename = staff.setTrackName(r.text);
        ASSERT_NE(rename, nullptr);
        EXPECT_STREQ(staff.trackName(), "Violin") << "nothing changes before the command runs";
        rename->execute();
        EXPECT_STREQ(staff.trackName(), r.named);
        // Asking the track directly as well shows that the command renamed the track itself and
        // not just what the staff access reports.
        EXPECT_STREQ(track->getName(), r.named);
        rename->undo();
        EXPECT_STREQ(staff.trackName(), "Violin");
        rename->release();
    }
    EXPECT_EQ(ScoreStaffAccess(context, 5).setTrackName("None"), nullptr) << "no such track";
}

TEST_F(ScoreProject, SettingsAppliedToAStaffComeBackFromItPartByPart)
{
    MMidiTrackEvent* piano = addTrack("Piano");
    // The second track is there to catch settings that land on the wrong track; its staff is read
    // before and after the first one is written.
    MMidiTrackEvent* bass = addTrack("Bass");
    MMidiPartEvent* onPiano = addPart(piano, 0, 4 * kBar);
    MMidiPartEvent* onBass = addPart(bass, 0, 4 * kBar);
    open({contextOf(piano, onPiano), contextOf(bass, onBass)});
    // The frame collects the commands the score performs in frame.performed, with their names
    // beside them in frame.commandNames. The checks and the undo below work on these lists.
    Score score(&frame, context);
    Voice* upper = appendStaff(score, 0, 0, 4 * kBar);
    Voice* second = appendStaff(score, 1, 0, 4 * kBar);

    VoiceData fresh;
    EXPECT_EQ(loadFromStaff(fresh, *second), nullptr) << "a single staff has no lower staff";
    EXPECT_TRUE(fresh.isEqual(&*std::make_unique<VoiceData>())) << "a track without records gives the defaults";
    EXPECT_EQ(fresh.keyClef.upperKey, 0);
    EXPECT_TRUE(fresh.longName.isEmpty());

    // Seven of the eight parts get a value. The long name stays empty on purpose, to show that an
    // empty name is written as well and not left out.
    VoiceData settings;
    settings.keyClef.upperKey = 2;
    settings.keyClef.lowerKey = 11;
    settings.quantize.quantize.notes = 240;
    settings.polyphonic.on = 1;
    settings.drum.fixedDown = 40;
    settings.instrument.transpose = -12;
    settings.size.linespace = 4;
    settings.shortName = CmStr("Pno.");
    // The result is 0 in the test without a frame too, so it does not tell whether anything was
    // written; the list of performed commands does.
    EXPECT_EQ(applyToStaff(settings, *upper), 0);
    // Every part, the long name too though it is empty, in its order; each its own step.
    const uint32_t order[] = {StaffAttributeAccess::kPolyphonicId, StaffAttributeAccess::kKeyClefId,
                              StaffAttributeAccess::kQuantizeId,   StaffAttributeAccess::kDrumId,
                              StaffAttributeAccess::kSizeId,       StaffAttributeAccess::kInstrumentId,
                              StaffAttributeAccess::kLongNameId,   StaffAttributeAccess::kShortNameId};
    // This has to be an ASSERT: the loop indexes the performed commands by the length of the
    // expected order and would run past a shorter list.
    ASSERT_EQ(frame.performed.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        // The list holds plain MCommand pointers. The cast proves that each step is a staff
        // parameter command before its id and owner are asked for.
        auto* command = dynamic_cast<MSetStaffParam*>(frame.performed[i]);
        ASSERT_NE(command, nullptr) << i;
        EXPECT_EQ(command->getAttributeId(), order[i]) << i;
        EXPECT_EQ(command->getOwner(), piano) << i;
        EXPECT_EQ(frame.commandNames[i], "Staff Settings") << i;
    }

    VoiceData back;
    loadFromStaff(back, *upper);
    EXPECT_TRUE(back.isEqual(&settings));
    // The single fields are checked besides isEqual, so a comparison that overlooked one of them
    // would not hide a lost value.
    EXPECT_EQ(back.keyClef.upperKey, 2);
    EXPECT_EQ(back.keyClef.lowerKey, 11);
    EXPECT_STREQ(back.longName.text(), "") << "an empty name is written as the empty text";
    EXPECT_STREQ(back.shortName.text(), "Pno.");
    VoiceData other;
    loadFromStaff(other, *second);
    EXPECT_TRUE(other.isEqual(&fresh)) << "the other track is untouched";

    // Undone step by step from the last: the short name goes first, the voicing last.
    MCommand* last = frame.performed.back();
    // The command is taken off the list before it is undone and released, so that undoAll below
    // does not meet it a second time.
    frame.performed.pop_back();
    last->undo();
    last->release();
    // The same object is loaded again and still holds "Pno." from the first load. Loading must
    // therefore overwrite a part whose record is gone, not just the parts that have one.
    loadFromStaff(back, *upper);
    EXPECT_TRUE(back.shortName.isEmpty());
    // Just the last step was undone, so the size written by an earlier step is still there.
    EXPECT_EQ(back.size.linespace, 4);
    frame.undoAll();
    loadFromStaff(back, *upper);
    EXPECT_TRUE(back.isEqual(&fresh));
    EXPECT_EQ(back.keyClef.upperKey, 0);
}

TEST_F(ScoreProject, WithoutAScoreWindowNothingIsWrittenToTheStaff)
{
    MMidiTrackEvent* track = addTrack("Piano");
    MMidiPartEvent* part = addPart(track, 0, 4 * kBar);
    open({contextOf(track, part)});
    Score score(nullptr, context);
    Voice* staff = appendStaff(score, 0, 0, 4 * kBar);
    VoiceData settings;
    settings.size.system = 50;
    EXPECT_EQ(applyToStaff(settings, *staff), 0);
    // The record is looked up directly, because a read through the staff access answers with
    // defaults when there is none and would not show plainly that nothing was stored.
    EXPECT_EQ(track->getAttributes().getObject(StaffAttributeAccess::kSizeId), nullptr);
}

TEST_F(ScoreProject, ATracksStaffSettingsComeBackWithItsStoredRecord)
{
    MMidiTrackEvent* track = addTrack("Guitar");
    VoiceData settings;
    settings.keyClef.upperKey = 9;
    settings.polyphonic.setMode(Polyphonic::kSplit);
    settings.drum.singleLowerPitch = 36;
    settings.instrument.strings[6] = 35;
    settings.size.numLines = 6;
    settings.longName = CmStr("Guitar");
    settings.shortName = CmStr("Gtr.");
    // No score or context is needed here: the settings hand each command to the callback, which
    // runs it and releases it at once, so these steps cannot be undone.
    settings.applyToStaff(StaffAttributeAccess(track), [](MCommand* command, const char*) {
        command->execute();
        command->release();
    });
    FMemoryStream stream;
    {
        // The block ends the writing archive before the stream's buffer is read below.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(track, true));
    }
    // The cast is needed because getBuffer gives a const pointer. The first stream stays in scope
    // to the end of the test, so its bytes outlive the reading.
    FMemoryStream in(const_cast<uint8_t*>(stream.getBuffer()), stream.getSize());
    FBinaryArchive archive(&in, false);
    archive.setClassFilter(&modelArchiveClasses()); // as a project file is read
    CmObject* read = archive.readObject("MMidiTrackEvent", true);
    ASSERT_NE(read, nullptr) << archive.getFailure();
    // The cast is unchecked; it rests on the class name that was asked of readObject and on the
    // null check before it.
    auto* back = static_cast<MEvent*>(read);
    VoiceData loaded;
    loaded.loadFromStaff(StaffAttributeAccess(back));
    EXPECT_TRUE(loaded.isEqual(&settings));
    EXPECT_EQ(loaded.keyClef.upperKey, 9);
    EXPECT_EQ(loaded.polyphonic.getMode(), Polyphonic::kSplit);
    EXPECT_EQ(loaded.instrument.strings[6], 35);
    EXPECT_STREQ(loaded.longName.text(), "Guitar");
    // The object read belongs to the test, which has to release it once the settings are loaded.
    back->release();
}

// A staff shows its track's drum map; a track without one (or no track) takes the program's
// default map, which the drum editor's settings keep: a GM map stored there the first time,
// and afterwards whatever map they hold.
TEST_F(ScoreProject, AStaffsDrumMapIsItsTracksOrElseTheProgramsDefault)
{
    // The default pool and the studio are shared by the whole process. A map left there earlier
    // would break the check that none is stored before it is asked for.
    FDefaultPool::resetForTesting();
    PStudio::resetGlobal();
    auto* studio = new PStudio();
    MMidiTrackEvent* drums = addTrack("Drums");
    MMidiTrackEvent* piano = addTrack("Piano");
    open({contextOf(drums, addPart(drums, 0, 4 * kBar)), contextOf(piano, addPart(piano, 0, 4 * kBar))});
    // Index 0 is the drum track, 1 the piano and 2 lies past the end, so the three cover a track
    // that gets its own map, one that never does, and no track at all.
    const ScoreStaffAccess mapped(context, 0), plain(context, 1), outside(context, 2);
    ASSERT_EQ(mapped.owner(), drums);
    ASSERT_EQ(plain.owner(), piano);

    FDefaults* section = FDefaultPool::getSection(PDrumMap::kDefaultMapSection, PDrumMap::kDefaultMapSectionVersion, false);
    // A missing section and a section without the key both count as no map stored.
    EXPECT_TRUE(!section || !section->getObject(PDrumMap::kDefaultMapKey, "PDrumMap")) << "none before it is asked for";
    PDrumMap* fallback = plain.drumMap();
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->getName(), "GM Map");
    EXPECT_STREQ(fallback->getSoundForNote(36, PDrumMap::kModePitch)->name.text(), "Bass Drum");
    // The section is fetched again because the first fetch may have given null.
    section = FDefaultPool::getSection(PDrumMap::kDefaultMapSection, PDrumMap::kDefaultMapSectionVersion, false);
    ASSERT_NE(section, nullptr);
    // The pointers are compared, so the settings must hold the very map that was handed out and
    // not a copy of it.
    EXPECT_EQ(section->getObject(PDrumMap::kDefaultMapKey, "PDrumMap"), fallback) << "stored in the settings";
    EXPECT_EQ(outside.drumMap(), fallback) << "a staff without a track";
    EXPECT_EQ(mapped.drumMap(), fallback) << "the track has no map yet";

    auto* kit = new PDrumMap("Kit");
    ASSERT_TRUE(drums->getMidiTrack()->connect());
    // The test keeps its own reference to the kit until the end, so the pointer is still valid
    // when the track has let go of the map.
    drums->getMidiTrack()->setDrumMap(kit);
    EXPECT_EQ(mapped.drumMap(), kit) << "the track's own map";
    EXPECT_EQ(plain.drumMap(), fallback);
    drums->getMidiTrack()->removeDrumMap();
    EXPECT_EQ(mapped.drumMap(), fallback) << "the map taken off";
    drums->getMidiTrack()->disconnect();

    // A map the settings hold is the default from then on.
    auto* stored = new PDrumMap("House Kit");
    section->setObject(PDrumMap::kDefaultMapKey, stored);
    // The same access object gave the earlier map before, so the default has to be looked up in
    // the settings at each call and not remembered.
    EXPECT_EQ(plain.drumMap(), stored);
    kit->release();
    studio->deactivate();
    studio->clear();
    delete studio;
    // Clears the pool again, so that "House Kit" does not become the default map of a later test.
    FDefaultPool::resetForTesting();
}

} // namespace
} // namespace lumetra::test
