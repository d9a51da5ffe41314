// Staff settings applied to a staff of a real score: the staff's place among the tracks,
// the rebuild that makes its header anew, the note lengths it clears on request, and a
// preset that keeps the staff's keys moved by its transposition.
#include "score/data/ScAttribCommands.h"
#include "score/data/ScNoteAttrib.h"
#include "score/model/Score.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/VoiceInfo.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include <gtest/gtest.h>

namespace lumetra::test {
namespace {

// A bar of four quarter notes, 4 * 480 ticks: each part below lasts four such bars, and the notes
// at 0, 480 and 960 all lie in the first.
constexpr int32_t kBar = 1920;

// The window's preset menu: answers its preset (when it has one) and notes where it opened.
class PresetChooser : public ScoreEditHelper {
public:
    VoiceData* chooseStaffPreset(const ScPoint& at) override
    {
        openedAt.push_back(at);
        // The reference added here goes with the returned pointer, apart from the one the test
        // holds. Without a preset the answer is null, which stands for a menu closed with nothing
        // chosen.
        if (preset)
            preset->retain();
        return preset;
    }
    VoiceData* preset = nullptr;
    std::vector<ScPoint> openedAt;
};

// The two vectors run side by side: index i is a track, its part and the trackIndex of the staff
// made for it.
class StaffSettingsScore : public ScoreProject {
protected:
    // Three tracks of one part each, the score made with a staff for each.
    void build()
    {
        for (const char* name : {"Flute", "Piano", "Bass"}) {
            MMidiTrackEvent* track = addTrack(name);
            tracks.push_back(track);
            partsOnTracks.push_back(addPart(track, 0, 4 * kBar));
        }
        std::vector<MContext*> shown;
        for (size_t i = 0; i < tracks.size(); ++i)
            shown.push_back(contextOf(tracks[i], partsOnTracks[i]));
        open(shown);
        // The score takes the context in its constructor, so open() has to come first; the staves
        // are made last, from the initialised score.
        score = std::make_unique<Score>(&frame, context, &chooser);
        score->init(0);
        score->createStaves(0);
    }
    // Looks the staff up afresh at each call, since a rebuild puts new staff objects in place of
    // the old ones. Null when no staff shows the track.
    Voice* staffOf(int16_t track) const
    {
        for (Voice* s = score->firstStaff; s; s = s->nextStaff)
            if (s->trackIndex == track)
                return s;
        return nullptr;
    }
    void TearDown() override
    {
        // The commands are undone while the score and the notes they changed still exist; the
        // score then goes before the project it was built on is closed.
        frame.undoAll();
        score.reset();
        ScoreProject::TearDown();
    }

    std::vector<MMidiTrackEvent*> tracks;
    std::vector<MMidiPartEvent*> partsOnTracks;
    PresetChooser chooser;
    std::unique_ptr<Score> score;
};

TEST_F(StaffSettingsScore, AStaffKnowsWhetherItsTrackIsTheFirstOrTheLast)
{
    build();
    // The middle track has a neighbour on both sides, so both its flags are 1; each outer track
    // has one of them at 0.
    struct Case {
        int16_t track;
        uint8_t notFirst, notLast;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 1, 0}};
    for (const Case& c : cases) {
        VoiceInfo info;
        Voice* staff = staffOf(c.track);
        ASSERT_NE(staff, nullptr) << c.track;
        info.setStaff(staff);
        EXPECT_EQ(info.score, score.get());
        EXPECT_EQ(info.staff, staff);
        EXPECT_EQ(info.lowerStaff, nullptr);
        EXPECT_EQ(info.notFirstStaff, c.notFirst) << c.track;
        EXPECT_EQ(info.notLastStaff, c.notLast) << c.track;
    }
    VoiceInfo info;
    info.setStaff(staffOf(1));
    info.settings.longName = CmStr("Kept");
    info.resetNoteLengths = 1;
    info.keyMode = 2;
    auto* copy = static_cast<VoiceInfo*>(info.clone());
    EXPECT_EQ(copy->staff, info.staff);
    EXPECT_EQ(copy->notLastStaff, 1);
    EXPECT_EQ(copy->resetNoteLengths, 1);
    EXPECT_EQ(copy->keyMode, 2);
    // Only the original is changed, so a string shared with the clone would now read "Changed"
    // there too.
    info.settings.longName = CmStr("Changed");
    EXPECT_STREQ(copy->settings.longName.text(), "Kept") << "the settings are copied deeply";
    copy->release();
}

TEST_F(StaffSettingsScore, TheRebuildMakesTheStaffAnewAndClearsItsTracksNoteLengthsOnRequest)
{
    build();
    // Notes of the piano with and without a display length, and one of the flute with one.
    auto withLength = [](MEvent* note, int32_t length) {
        auto* info = new ScNoteAttrib();
        info->displayLength = length;
        // A mark in a field the reset has no business with, looked for again once the length is
        // cleared.
        info->values[3] = 7;
        note->getAttributes().setObject(ScNoteAttrib::kAttributeId, info, CmContainer::kModeShared);
        // The note's attributes hold the record from here on, so the creator's own reference is
        // dropped.
        info->release();
    };
    MEvent* long1 = addNote(partsOnTracks[1], 0, 480);
    MEvent* long2 = addNote(partsOnTracks[1], 960, 480, 64);
    MEvent* plain = addNote(partsOnTracks[1], 480, 480, 62);
    MEvent* flute = addNote(partsOnTracks[0], 0, 480);
    withLength(long1, 240);
    withLength(long2, 960);
    withLength(flute, 240);
    auto lengthOf = [](MEvent* note) {
        // The -1 tells a note without a record from one whose length was cleared, which answers 0.
        const auto* info = static_cast<const ScNoteAttrib*>(note->getAttributes().getObject(ScNoteAttrib::kAttributeId));
        return info ? info->displayLength : -1;
    };

    VoiceInfo info;
    Voice* before = staffOf(1);
    info.setStaff(before);
    // The rebuild stores the new staff in the info, so everything after it goes through info.staff
    // and no longer through the earlier pointer.
    info.rebuild();
    ASSERT_NE(info.staff, nullptr);
    EXPECT_EQ(info.staff->trackIndex, 1);
    EXPECT_EQ(score->currentStaff, info.staff);
    EXPECT_TRUE(frame.performed.empty()) << "no lengths are cleared unless asked";
    EXPECT_EQ(lengthOf(long1), 240);

    // Three notes have a length, but only two of them are on track 1, so exactly two commands are
    // due.
    info.resetNoteLengths = 1;
    info.rebuild();
    EXPECT_EQ(info.staff->trackIndex, 1);
    ASSERT_EQ(frame.performed.size(), 2u) << "one command for each note of the track with a length";
    for (const std::string& name : frame.commandNames)
        EXPECT_EQ(name, "Staff Settings");
    EXPECT_EQ(lengthOf(long1), 0);
    EXPECT_EQ(lengthOf(long2), 0);
    EXPECT_EQ(lengthOf(plain), -1) << "a note without a record gets none";
    EXPECT_EQ(lengthOf(flute), 240) << "another track's note keeps its length";
    const auto* kept = static_cast<const ScNoteAttrib*>(long1->getAttributes().getObject(ScNoteAttrib::kAttributeId));
    EXPECT_EQ(kept->values[3], 7) << "the record's other fields stay";
    // The lengths come back as 240 and 960, which shows that they were cleared through commands
    // and not written directly.
    frame.undoAll();
    EXPECT_EQ(lengthOf(long1), 240);
    EXPECT_EQ(lengthOf(long2), 960);
}

TEST_F(StaffSettingsScore, APresetKeepsTheStaffsKeysMovedByTwoFifthsForTwoSemitones)
{
    build();
    VoiceData preset;
    preset.instrument.transpose = 2;
    preset.keyClef.upperKey = 7; // the preset's own keys are not used
    preset.keyClef.lowerKey = 7;
    preset.keyClef.upperClef = 2;
    preset.size.linespace = 4;
    preset.longName = CmStr("Trumpet in B flat");
    Voice* staff = applyStaffPreset(*staffOf(1), preset);
    ASSERT_NE(staff, nullptr);
    EXPECT_EQ(staff->trackIndex, 1);
    EXPECT_EQ(frame.performed.size(), 8u) << "every part its own step";

    const ScoreStaffAccess piano(context, 1);
    // Keys count fifths, and a semitone is worth seven of them modulo twelve: 2 * 7 = 14, less 12,
    // gives 2. The preset's 7 would show here if its own keys were taken.
    EXPECT_EQ(piano.keyClef().upperKey, 2) << "C major becomes D major";
    EXPECT_EQ(piano.keyClef().lowerKey, 2);
    EXPECT_EQ(piano.keyClef().upperClef, 2);
    EXPECT_EQ(piano.instrument().transpose, 2);
    EXPECT_EQ(piano.size().linespace, 4);
    CmStr name;
    ASSERT_TRUE(piano.longName(name, false));
    EXPECT_STREQ(name.text(), "Trumpet in B flat");
    EXPECT_EQ(ScoreStaffAccess(context, 0).keyClef().upperClef, 0) << "other staves keep theirs";
    ASSERT_FALSE(frame.posted.empty());
    EXPECT_EQ(frame.posted.back().kind, ScMask::kFull);
    EXPECT_EQ(frame.posted.back().from, score->rangeStart);
    EXPECT_EQ(frame.posted.back().to, score->rangeEnd);
}

TEST_F(StaffSettingsScore, TheHeadersPresetActionAppliesTheChosenPreset)
{
    build();
    ScoreAction action;
    action.code = 19;
    action.score = score.get();
    action.mouse = {300, 200};
    action.staff = staffOf(2);
    // Nothing chosen: nothing changes.
    EXPECT_EQ(action.staff->handleAction(action), 0);
    ASSERT_EQ(chooser.openedAt.size(), 1u);
    EXPECT_EQ(chooser.openedAt[0], (ScPoint{292, 192})) << "eight pixels up and left of the click";
    EXPECT_TRUE(frame.performed.empty());

    auto* preset = new VoiceData();
    preset->instrument.transpose = -5;
    preset->keyClef.upperClef = 1;
    chooser.preset = preset;
    // The same staff pointer still serves, because the first call changed nothing; after this one
    // the staff has to be looked up again.
    EXPECT_EQ(action.staff->handleAction(action), 0);
    preset->release();
    // The chooser holds a bare pointer, so it is cleared once the test's reference is gone.
    chooser.preset = nullptr;
    EXPECT_EQ(frame.performed.size(), 8u);
    const ScoreStaffAccess bass(context, 2);
    EXPECT_EQ(bass.keyClef().upperClef, 1);
    // The same sum downwards: -5 * 7 = -35, plus 36, gives 1, one sharp.
    EXPECT_EQ(bass.keyClef().upperKey, 1) << "down a fourth: C major becomes G major";
    ASSERT_NE(staffOf(2), nullptr) << "the staves were made anew";
}

} // namespace
} // namespace lumetra::test
