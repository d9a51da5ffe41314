// The Pitch Shift dialog's pages: the Transpose page's key rules (base +- 16 at, inside and
// beyond the limit, shift, option, the first free slot, 15 voices at most), its chord
// label, the sounds it makes, the menus and boxes, "ValueTest" into the process; the
// Envelope page's point read-out and edits, range, curve kind and reset; the pane's page
// switch and the dialog's setup view.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "audio/fades/MInterpolator.h"
#include "audio/fades/MSpline.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/timepitch/PQuoravelPitchProcess.h"
#include "audio/processing/tones/PChordDetection.h"
#include "audio/processing/views/PAudioProcessDialog.h"
#include "audio/processing/views/PQuoravelPitchView.h"
#include "audio/processing/views/tests/ProcessWindowTest.h"
#include "editors/midi/PKeyboardView.h"
#include "foundation/messaging/FMessage.h"
#include "ui/controls/UControl.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UValue.h"
#include "ui/controls/tests/GestureTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Exercises both pages of the Pitch Shift view by changing their values, clicking keys and sending
// "ValueTest", then reads the page, the process and the shared run state. Voices edited on the
// Transpose page stay in its slots until "ValueTest" carries them to the process, while the
// Envelope page hands over its curve and range as they change. HeardPage replaces the page's sound
// output with a list, so a test can tell what would have been played and in which order. The
// restart flag belongs to one shared PAudioRunState, so tests clear it just before the step they
// judge. The keyboard fixture at the end sends mouse and key events through the window host
// instead of calling the page directly.
struct Sound {
    // The three lists run in parallel: entry i of each describes the same note.
    std::vector<int32_t> keys;
    std::vector<int32_t> cents;
    std::vector<float> levels;
    int32_t milliseconds;
};

// The page with its sounds recorded instead of played.
class HeardPage : public PQuoravelPitchView1 {
public:
    using PQuoravelPitchView1::PQuoravelPitchView1;
    // One entry per call in call order, so front() is the first sound and back() the latest.
    std::vector<Sound> heard;

protected:
    // The arrays hold count entries each and are copied here, so the record does not depend on the
    // caller's buffers once the call returns.
    void sound(const int8_t* keys, const int32_t* cents, const float* levels, int32_t count, int32_t ms) override
    {
        Sound s{{}, {}, {}, ms};
        for (int32_t i = 0; i < count; ++i) {
            s.keys.push_back(keys[i]);
            s.cents.push_back(cents[i]);
            s.levels.push_back(levels[i]);
        }
        heard.push_back(s);
    }
};

// Returns a reference, so restart() = false writes the shared flag itself.
std::atomic<bool>& restart() { return PAudioRunState::instance().restart; }

class PitchShiftView : public ProcessWindowTest {
protected:
    PitchShiftView() { process = test::Ref<PQuoravelPitchProcess>(new PQuoravelPitchProcess); }
    ~PitchShiftView() override
    {
        // The page may be null, since some tests never call build. The destructor body runs before
        // the members go, so the page is released while the process it refers to is still held.
        if (page)
            page->release();
    }

    // Root 48 and the voices' transposes, multi shift as asked; the page over them.
    void build(std::vector<int32_t> transposes, bool multi, int16_t root = 48)
    {
        // The process is filled in completely before the page is made, because the page takes its
        // starting slots from it.
        process->setRoot(root);
        process->setMultiShift(multi ? 1 : 0);
        process->setVoiceCount(int32_t(transposes.size()));
        // Each voice gets its own tune and volume so that mix-ups show: three voices have 0, 10
        // and 20 cents at volumes 100, 90 and 80.
        for (size_t i = 0; i < transposes.size(); ++i)
            process->setVoice(int32_t(i), transposes[i], int32_t(i) * 10, 100 - int32_t(i) * 10);
        // Lets a loop call build for each case: the old page goes, and the new one starts with an
        // empty list of sounds.
        if (page)
            page->release();
        page = new HeardPage(process.get());
    }
    std::vector<int32_t> voiceKeys() const
    {
        std::vector<int32_t> keys;
        // A negative key marks a free slot. The result is in slot order, not sorted, and leaves
        // out the gaps.
        for (int32_t i = 0; i < PQuoravelPitchView1::kSlots; ++i)
            if (page->getSlot(i).key >= 0)
                keys.push_back(page->getSlot(i).key);
        return keys;
    }
    int32_t shown(int32_t tag) const { return page->getValue(tag)->getValue(); }
    void valueTest() const
    {
        // Carries the page's slots and controls into the process; without it the process still has
        // the voices given to build.
        FMessage message("ValueTest");
        EXPECT_TRUE(page->handleMessage(&message));
    }

    test::Ref<PQuoravelPitchProcess> process;
    HeardPage* page = nullptr;
};

TEST_F(PitchShiftView, MultiShiftClicksAddVoicesNameTheChordAndAClickOnAVoiceRemovesItWithoutARestart)
{
    build({2}, true);
    EXPECT_TRUE(page->heard.empty()) << "building the page is silent";
    EXPECT_EQ(page->getListenTitle(), "Listen Chord");
    restart() = false;
    page->clickKey(52, false, false);
    EXPECT_TRUE(restart());
    EXPECT_EQ(page->getChordText(), "Chord: undefined") << "a base and two voices: three notes";
    page->clickKey(55, false, false);
    EXPECT_EQ(voiceKeys(), (std::vector<int32_t>{50, 52, 55}));
    // The new voice took slot 2 and became the selected one, so the transpose box shows 55 - 48 =
    // 7.
    EXPECT_EQ(page->getSelected(), 2);
    EXPECT_EQ(shown(kPitchTranspose), 7);
    std::string name;
    const int8_t keys[] = {50, 52, 55};
    // The expected name comes from the detector itself, given root 48 and the same keys, so this
    // checks what the page passes on and not the naming.
    ASSERT_TRUE(PChordDetection().detect(48, keys, 3, name));
    EXPECT_EQ(page->getChordText(), "Chord: " + name);
    // A click on a voice takes it away, and nothing else happens.
    restart() = false;
    const size_t sounds = page->heard.size();
    // Key 52 sits in slot 1. Removing it frees that slot without moving the voice in slot 2.
    page->clickKey(52, false, false);
    EXPECT_EQ(voiceKeys(), (std::vector<int32_t>{50, 55}));
    EXPECT_FALSE(restart());
    EXPECT_EQ(page->heard.size(), sounds);
    EXPECT_EQ(page->getChordText(), "Chord: " + name) << "the label waits for the next change";
    valueTest();
    // The process's voices have no gaps: slot 2 arrives as voice 1, with its transpose of 7.
    ASSERT_EQ(process->getVoiceCount(), 2) << "slots 0 and 2";
    EXPECT_EQ(process->getTranspose(0), 2);
    EXPECT_EQ(process->getTranspose(1), 7);
    EXPECT_EQ(process->getMultiShift(), 1);
    EXPECT_EQ(process->getRoot(), 48);
}

TEST_F(PitchShiftView, PlainClicksReachSixteenKeysEachSideOfTheBaseAndNoFurther)
{
    // With the base at 48 the reach is 32 to 64, both ends included. The base's own key may be
    // taken as well and gives a transpose of 0.
    const struct {
        int32_t key;
        bool taken;
    } cases[] = {{32, true}, {33, true}, {31, false}, {64, true}, {63, true}, {65, false}, {48, true}, {-1, false}, {128, false}};
    for (const auto& c : cases) {
        // Each case starts again from a voice on 50, which is what a refused click must leave in
        // place.
        build({2}, false);
        restart() = false;
        page->clickKey(c.key, false, false);
        EXPECT_EQ(page->getSlot(0).key, c.taken ? c.key : 50) << c.key;
        EXPECT_EQ(restart(), c.taken) << c.key;
        if (c.taken) {
            EXPECT_EQ(shown(kPitchTranspose), c.key - 48) << c.key;
            // The base, then the voice with its fine tune, both at the voice's level.
            ASSERT_EQ(page->heard.size(), 2u) << c.key;
            EXPECT_EQ(page->heard[0].keys, std::vector<int32_t>{48});
            EXPECT_EQ(page->heard[0].cents, std::vector<int32_t>{0});
            EXPECT_EQ(page->heard[1].keys, std::vector<int32_t>{c.key});
            EXPECT_EQ(page->heard[1].cents, std::vector<int32_t>{0});
            // Volume 100 is handed to the sound output as 1.0.
            EXPECT_FLOAT_EQ(page->heard[1].levels[0], 1.0f);
            EXPECT_EQ(page->heard[1].milliseconds, PQuoravelPitchView1::kKeyMilliseconds);
        } else {
            EXPECT_TRUE(page->heard.empty()) << c.key;
        }
    }
}

TEST_F(PitchShiftView, AFifteenthVoiceIsTheLastAndTheSixteenthClickAddsNothing)
{
    // The first voice is on 32, the lowest key in reach; the loop adds 33 to 46, fourteen more.
    build({-16}, true);
    for (int32_t key = 33; key < 47; ++key)
        page->clickKey(key, false, false);
    EXPECT_EQ(page->countVoices(), 15);
    restart() = false;
    // Key 60 is free and within reach of 48, so only the limit on the number of voices can refuse
    // it.
    page->clickKey(60, false, false);
    EXPECT_EQ(page->countVoices(), 15);
    EXPECT_FALSE(restart());
    valueTest();
    EXPECT_EQ(process->getVoiceCount(), 15);
    // The last voice added is on key 46, hence -2 in the last of the voices 0 to 14.
    EXPECT_EQ(process->getTranspose(14), 46 - 48);
}

TEST_F(PitchShiftView, OptionClickMovesTheBaseDropsVoicesOutOfReachAndCountsTheRestFromIt)
{
    // A transpose of 20 is beyond what a click may reach, yet the page takes it over from the
    // process and shows the voice on 68.
    build({2, 20}, true);
    EXPECT_EQ(voiceKeys(), (std::vector<int32_t>{50, 68}));
    page->clickKey(70, false, true);
    EXPECT_EQ(page->getBase(), 70);
    EXPECT_EQ(voiceKeys(), std::vector<int32_t>{68}) << "50 lies outside 54 .. 86";
    // The voice on 50 left slot 0 and the other stays in slot 1, so the selection has to move to 1
    // and the box shows 68 - 70 = -2.
    EXPECT_EQ(page->getSelected(), 1);
    EXPECT_EQ(shown(kPitchTranspose), -2);
    EXPECT_EQ(shown(kPitchNote), 70 % 12);
    // The octave menu counts from the octave of the page's lowest key, so its entry 0 is not
    // octave 0 of the key numbers.
    EXPECT_EQ(shown(kPitchOctave), 70 / 12 - PQuoravelPitchView1::kLowestKey / 12);
    ASSERT_FALSE(page->heard.empty());
    EXPECT_EQ(page->heard.back().keys, std::vector<int32_t>{70}) << "the new base sounds";
    const PKeyboardView* keyboard = page->getKeyboard();
    // The keyboard numbers its keys from 12 below the page's numbering: key 70 is the keyboard's
    // key 58.
    EXPECT_EQ(keyboard->getKeyColor(70 - 12), PQuoravelPitchView1::kBaseColour);
    EXPECT_EQ(keyboard->getKeyColor(68 - 12), PQuoravelPitchView1::kVoiceColour);
    // The old base and the dropped voice must lose their colours, not just the new keys gain
    // theirs.
    EXPECT_NE(keyboard->getKeyColor(48 - 12), PQuoravelPitchView1::kBaseColour);
    EXPECT_NE(keyboard->getKeyColor(50 - 12), PQuoravelPitchView1::kVoiceColour);
    EXPECT_TRUE(keyboard->isKeyPressed(68 - 12)) << "the selected voice";
    valueTest();
    ASSERT_EQ(process->getVoiceCount(), 1);
    EXPECT_EQ(process->getRoot(), 70);
    EXPECT_EQ(process->getTranspose(0), -2);
}

TEST_F(PitchShiftView, EveryVoiceLeftAfterTheBaseMovesKeepsItsKeyAndIsCountedFromTheNewBase)
{
    build({2, 4, 7}, true);
    // Key 52 already carries a voice. With option held the click moves the base there instead of
    // removing the voice, which then counts as 0 from the new base, with 50 at -2 and 55 at 3.
    page->clickKey(52, false, true);
    EXPECT_EQ(voiceKeys(), (std::vector<int32_t>{50, 52, 55}));
    valueTest();
    ASSERT_EQ(process->getVoiceCount(), 3);
    EXPECT_EQ(process->getTranspose(0), -2);
    EXPECT_EQ(process->getTranspose(1), 0);
    EXPECT_EQ(process->getTranspose(2), 3);
}

TEST_F(PitchShiftView, ShiftClickSelectsAVoiceAndShowsItsValues)
{
    build({2, 4, 7}, true);
    page->clickKey(52, true, false);
    EXPECT_EQ(page->getSelected(), 1);
    EXPECT_EQ(shown(kPitchTranspose), 4);
    // The voice in slot 1 was built with 10 cents and volume 90, so these values show that the
    // controls follow the selection.
    EXPECT_EQ(shown(kPitchFineTune), 10);
    EXPECT_EQ(shown(kPitchFineTuneSlider), 10);
    EXPECT_EQ(shown(kPitchVolume), 90);
    // With shift held a click on an empty key neither adds a voice nor clears the selection.
    page->clickKey(53, true, false);
    EXPECT_EQ(page->getSelected(), 1) << "no voice on 53";
    EXPECT_EQ(voiceKeys().size(), 3u);
}

TEST_F(PitchShiftView, MultiShiftOffKeepsOnlyTheSelectedVoiceAndOnStopsThePreview)
{
    build({2, 4, 7}, true);
    // Nothing was clicked, so slot 0 is still selected and the voice on 50 is the one that stays.
    page->getValue(kPitchMultiShift)->changeValue(0);
    EXPECT_EQ(voiceKeys(), std::vector<int32_t>{50});
    EXPECT_EQ(page->getListenTitle(), "Listen Key");
    // The switch reaches the process at once, without "ValueTest".
    EXPECT_EQ(process->getMultiShift(), 0);
    EXPECT_TRUE(process->isPreviewAllowed());
    // Both flags are cleared here so that finding them set below can only be due to switching
    // multi shift on.
    PAudioRunState::instance().cancel = false;
    restart() = false;
    page->getValue(kPitchMultiShift)->changeValue(1);
    EXPECT_EQ(page->getListenTitle(), "Listen Chord");
    EXPECT_TRUE(PAudioRunState::instance().cancel);
    EXPECT_TRUE(restart());
    EXPECT_FALSE(process->isPreviewAllowed());
    EXPECT_EQ(process->getMultiShift(), 1);
    EXPECT_EQ(page->getChordText(), "Chord: undefined");
}

TEST_F(PitchShiftView, ListenSoundsEveryVoiceTogetherWithItsTuneAndLevel)
{
    build({2, 4, 7}, true);
    page->getValue(kPitchListen)->changeValue(1);
    // The chord is one call with all voices in it, unlike a key click, which makes two calls, base
    // first. The base 48 is not part of it.
    ASSERT_EQ(page->heard.size(), 1u);
    EXPECT_EQ(page->heard[0].keys, (std::vector<int32_t>{50, 52, 55}));
    EXPECT_EQ(page->heard[0].cents, (std::vector<int32_t>{0, 10, 20}));
    EXPECT_EQ(page->heard[0].levels, (std::vector<float>{1.0f, 0.9f, 0.8f}));
    EXPECT_EQ(page->heard[0].milliseconds, PQuoravelPitchView1::kChordMilliseconds);
}

TEST_F(PitchShiftView, TheTransposeBoxMovesTheVoiceWithinItsRangeAndNeverBelowKeyZero)
{
    // Two limits apply. At root 48 an entry of 17 stops at 16; at root 10 an entry of -12 would
    // mean key -2, so the box goes back to -10 and the voice lands on key 0.
    const struct {
        int16_t root;
        int32_t entered, shownBox, key;
    } cases[] = {{48, 16, 16, 64}, {48, 17, 16, 64}, {48, -16, -16, 32}, {48, -17, -16, 32},
                 {48, 3, 3, 51},   {10, -12, -10, 0}, {10, -10, -10, 0}, {10, -9, -9, 1}};
    for (const auto& c : cases) {
        build({2}, false, c.root);
        page->getValue(kPitchTranspose)->changeValue(c.entered);
        EXPECT_EQ(shown(kPitchTranspose), c.shownBox) << c.root << " " << c.entered;
        EXPECT_EQ(page->getSlot(0).key, c.key) << c.root << " " << c.entered;
    }
}

TEST_F(PitchShiftView, FineTuneAndVolumeControlsFollowEachOtherWithinTheirRanges)
{
    // The entry goes to tag; kept is what that control, its partner and finally the process must
    // all hold. Tune stops at -200 and 200, volume at 0 and 100.
    const struct {
        int32_t tag, other, entered, kept;
    } cases[] = {{kPitchFineTune, kPitchFineTuneSlider, 200, 200},   {kPitchFineTune, kPitchFineTuneSlider, 201, 200},
                 {kPitchFineTuneSlider, kPitchFineTune, -200, -200}, {kPitchFineTuneSlider, kPitchFineTune, -201, -200},
                 {kPitchVolume, kPitchVolumeSlider, 0, 0},           {kPitchVolume, kPitchVolumeSlider, -1, 0},
                 {kPitchVolumeSlider, kPitchVolume, 100, 100},       {kPitchVolumeSlider, kPitchVolume, 101, 100},
                 {kPitchVolume, kPitchVolumeSlider, 99, 99}};
    for (const auto& c : cases) {
        build({2}, false);
        restart() = false;
        page->getValue(c.tag)->changeValue(c.entered);
        EXPECT_EQ(shown(c.tag), c.kept) << c.tag << " " << c.entered;
        EXPECT_EQ(shown(c.other), c.kept) << c.tag << " " << c.entered;
        EXPECT_TRUE(restart());
        valueTest();
        const bool fine = c.tag == kPitchFineTune || c.tag == kPitchFineTuneSlider;
        // A row concerns either tune or volume, so the process's getter is chosen by the tag.
        EXPECT_EQ(fine ? process->getFineTune(0) : process->getVolume(0), c.kept) << c.tag << " " << c.entered;
    }
}

TEST_F(PitchShiftView, TheRootMenusSetTheBaseAndItSounds)
{
    build({2}, false);
    // The octave stays as it was: 48 is note 0 of its octave, so note 7 gives 55.
    page->getValue(kPitchNote)->changeValue(7);
    EXPECT_EQ(page->getBase(), 55);
    ASSERT_FALSE(page->heard.empty());
    EXPECT_EQ(page->heard.front().keys, std::vector<int32_t>{55});
    page->getValue(kPitchOctave)->changeValue(0);
    // Octave 0 starts at the page's lowest key, and the note 7 chosen before is kept.
    EXPECT_EQ(page->getBase(), PQuoravelPitchView1::kLowestKey + 7);
    // Whatever the menus did to the voice, its key must still be the base plus its transpose.
    EXPECT_EQ(page->getSlot(0).key - page->getBase(), page->getSlot(0).transpose);
}

TEST_F(PitchShiftView, TheTimeCorrectionSwitchTurnsTheAccuracyAndFormantControlsOffAndOn)
{
    build({2}, false);
    // Off comes first and on last, so the controls are enabled again for the cases that follow.
    for (int32_t on : {0, 1}) {
        page->getValue(kPitchTimeCorrection)->changeValue(on);
        for (int32_t tag : {kPitchAccuracy, kPitchAccuracySlider, kPitchFormantMode})
            EXPECT_EQ(page->getControl(tag)->isEnabled(), on == 1) << tag;
    }
    // Accuracy runs from -5 to 5, and box and slider follow each other in both directions.
    const struct {
        int32_t tag, other, entered, kept;
    } cases[] = {{kPitchAccuracy, kPitchAccuracySlider, 5, 5}, {kPitchAccuracy, kPitchAccuracySlider, 6, 5},
                 {kPitchAccuracySlider, kPitchAccuracy, -5, -5}, {kPitchAccuracySlider, kPitchAccuracy, -6, -5},
                 {kPitchAccuracy, kPitchAccuracySlider, 4, 4}};
    for (const auto& c : cases) {
        page->getValue(c.tag)->changeValue(c.entered);
        EXPECT_EQ(shown(c.other), c.kept) << c.tag << " " << c.entered;
    }
    page->getValue(kPitchFormantMode)->changeValue(1);
    page->getValue(kPitchTimeCorrection)->changeValue(0);
    restart() = false;
    // The control is disabled now, but its value can still be set from code; the page keeps it and
    // "ValueTest" still delivers it.
    page->getValue(kPitchAccuracy)->changeValue(1);
    EXPECT_FALSE(restart()) << "without time correction the accuracy changes nothing that plays";
    valueTest();
    EXPECT_EQ(process->getAccuracy(), 1);
    EXPECT_EQ(process->getFormantMode(), 1);
    EXPECT_EQ(process->getTimeCorrection(), 0);
    EXPECT_EQ(process->getAlgorithm(), 0);
}

// ---- Envelope

class PitchEnvelope : public ProcessWindowTest {
protected:
    PitchEnvelope()
    {
        process = test::Ref<PQuoravelPitchProcess>(new PQuoravelPitchProcess);
        // y runs from 0 to 1 with 0.5 as no shift: at range R the shift is y * 2R - R semitones,
        // so the middle point at 0.75 with range 12 stands for 6.
        auto* curve = new MLinearInterpolator;
        curve->setRanges(0.0, 1.0, 0.0, 1.0);
        curve->addPoint(MPoint(0.0, 0.5));
        curve->addPoint(MPoint(0.5, 0.75));
        curve->addPoint(MPoint(1.0, 0.5));
        process->setCurve(curve);
        // The fixture gives up its own reference once the process has the curve.
        curve->release();
        process->setCurveRange(12);
        page = new PQuoravelPitchView2(process.get());
        // The semitone and cent controls show the selected point, so the tests need one; 1 is the
        // middle point.
        page->selectPoint(1);
    }
    ~PitchEnvelope() override { page->release(); }

    int32_t shown(int32_t tag) const { return page->getValue(tag)->getValue(); }
    double processY(int32_t index) const
    {
        // The reference from the process's getCurve has to be given back, which Ref does when it
        // leaves scope. The page's getCurve is used without one.
        test::Ref<MInterpolator> curve(process->getCurve());
        return curve->getPoint(index)->y;
    }

    test::Ref<PQuoravelPitchProcess> process;
    PQuoravelPitchView2* page = nullptr;
};

TEST_F(PitchEnvelope, ThePointsValueReadsAsSemitonesAndCentsTruncatedTowardZero)
{
    EXPECT_EQ(shown(kPitchTranspose), 6);
    EXPECT_EQ(shown(kPitchFineTune), 0);
    const struct {
        // Both parts carry the sign of the shift: 10.5 / 24 is -1.5 semitones and reads as -1 and
        // -50 cents, not as -2 and 50.
        double y;
        int32_t semitones, cents;
    } cases[] = {{0.25, -6, 0}, {1.0, 12, 0}, {0.0, -12, 0}, {0.5, 0, 0}, {13.5 / 24.0, 1, 50}, {10.5 / 24.0, -1, -50}};
    for (const auto& c : cases) {
        MInterpolator* curve = page->getCurve();
        curve->movePoint(1, MPoint(0.5, c.y));
        // Announces the move; after this call the read-outs and the process's curve have to be up
        // to date.
        curve->pointsChanged();
        EXPECT_EQ(shown(kPitchTranspose), c.semitones) << c.y;
        EXPECT_EQ(shown(kPitchFineTune), c.cents) << c.y;
        EXPECT_EQ(shown(kPitchFineTuneSlider), c.cents) << c.y;
        EXPECT_DOUBLE_EQ(processY(1), c.y) << "the process has the edited curve";
    }
}

TEST_F(PitchEnvelope, TypedSemitonesAndCentsMoveThePointAndReachTheProcessWithoutARestart)
{
    PAudioRunState::instance().restart = false;
    page->getValue(kPitchTranspose)->changeValue(7);
    // Seven semitones at range 12 are (7 + 12) / 24.
    EXPECT_DOUBLE_EQ(page->getCurve()->getPoint(1)->y, 19.0 / 24.0);
    EXPECT_EQ(shown(kPitchTranspose), 7);
    // 19/24 has no exact binary form, so plain truncation of the shift read back could end just
    // under 7.
    EXPECT_EQ(shown(kPitchFineTune), 0) << "not 6 and 99 cents";
    EXPECT_DOUBLE_EQ(processY(1), 19.0 / 24.0);
    EXPECT_DOUBLE_EQ(page->getCurve()->getPoint(1)->x, 0.5);
    page->getValue(kPitchFineTune)->changeValue(50);
    // The cents are added to the 7 semitones in the other box: 7.5 + 12 = 19.5.
    EXPECT_DOUBLE_EQ(processY(1), 19.5 / 24.0);
    EXPECT_EQ(shown(kPitchFineTuneSlider), 50);
    EXPECT_EQ(shown(kPitchTranspose), 7) << "a typed value reads back as typed";
    EXPECT_EQ(shown(kPitchFineTune), 50);
    // 7 semitones less 99 cents: the point sits at 6.01 and reads so.
    page->getValue(kPitchFineTuneSlider)->changeValue(-99);
    EXPECT_DOUBLE_EQ(processY(1), (7.0 - 0.99 + 12.0) / 24.0);
    EXPECT_EQ(shown(kPitchTranspose), 6);
    EXPECT_EQ(shown(kPitchFineTune), 1);
    EXPECT_EQ(shown(kPitchFineTuneSlider), 1);
    page->getValue(kPitchFineTune)->changeValue(-100);
    // Counted from the 6 the semitone box shows by now, not from the 7 typed earlier: 6 - 0.99 +
    // 12 = 17.01, over 24.
    EXPECT_DOUBLE_EQ(processY(1), (6.0 - 0.99 + 12.0) / 24.0) << "the box stops at -99";
    EXPECT_FALSE(PAudioRunState::instance().restart);
    // The page edits a copy of its own: the process's curve is another object.
    test::Ref<MInterpolator> held(process->getCurve());
    EXPECT_NE(held.get(), page->getCurve());
}

TEST_F(PitchEnvelope, TheRangeSetsTheTransposeLimitsTheGridAndTheProcess)
{
    // The range keeps to 1 to 16. The grid has a line for each whole semitone strictly between the
    // limits: range 2 gives -1, 0 and 1, which is 2 * 2 - 1 = 3 lines.
    const struct {
        int32_t entered, kept;
    } cases[] = {{1, 1}, {0, 1}, {2, 2}, {16, 16}, {17, 16}, {15, 15}};
    for (const auto& c : cases) {
        page->getValue(kPitchRange)->changeValue(c.entered);
        EXPECT_EQ(shown(kPitchRange), c.kept) << c.entered;
        EXPECT_EQ(page->getValue(kPitchTranspose)->getMin(), -c.kept) << c.entered;
        EXPECT_EQ(page->getValue(kPitchTranspose)->getMax(), c.kept) << c.entered;
        EXPECT_EQ(page->getEditor()->getGridLines(), 2 * c.kept - 1) << c.entered;
        EXPECT_EQ(process->getCurveRange(), c.kept) << c.entered;
    }
    // y 0.75 over R 4: 2 semitones.
    page->getValue(kPitchRange)->changeValue(4);
    // 0.75 * 8 - 4 = 2. The point has not moved; the same height just stands for fewer semitones
    // in a smaller range.
    EXPECT_EQ(shown(kPitchTranspose), 2);
}

TEST_F(PitchEnvelope, TheCurveKindReplacesTheCurveKeepingItsPointsAndResetFlattensIt)
{
    EXPECT_EQ(shown(kPitchCurveKind), 1) << "a linear curve";
    auto* switches = dynamic_cast<URadioGroupControl*>(page->getControl(kPitchCurveKind));
    ASSERT_NE(switches, nullptr);
    ASSERT_NE(switches->getButton(1), nullptr);
    EXPECT_STREQ(switches->getButton(0)->getToolTip().text(), "Spline Interpolation");
    EXPECT_STREQ(switches->getButton(1)->getToolTip().text(), "Linear Interpolation");
    page->getValue(kPitchCurveKind)->changeValue(0);
    // Changing the kind makes a new curve object, so a curve pointer taken before the change must
    // not be used after it.
    ASSERT_TRUE(page->getCurve()->isA("MFramedSpline"));
    EXPECT_EQ(page->getEditor()->getModel(), page->getCurve()) << "the editor follows";
    {
        // The inner scope gives the reference back before the reset below.
        test::Ref<MInterpolator> held(process->getCurve());
        ASSERT_TRUE(held->isA("MFramedSpline"));
        ASSERT_EQ(held->getPointCount(), 3);
        EXPECT_DOUBLE_EQ(held->getPoint(1)->y, 0.75);
    }
    PAudioRunState::instance().restart = false;
    page->getValue(kPitchReset)->changeValue(1);
    EXPECT_TRUE(PAudioRunState::instance().restart);
    {
        test::Ref<MInterpolator> held(process->getCurve());
        // Flat means y 0.5, no shift, at x 0, 0.5 and 1.
        ASSERT_EQ(held->getPointCount(), 3) << "a spline keeps its middle point";
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(held->getPoint(i)->x, 0.5 * i);
            EXPECT_DOUBLE_EQ(held->getPoint(i)->y, 0.5);
        }
    }
    page->getValue(kPitchCurveKind)->changeValue(1);
    page->getValue(kPitchReset)->changeValue(1);
    test::Ref<MInterpolator> held(process->getCurve());
    ASSERT_TRUE(held->isA("MLinearInterpolator"));
    // The linear curve is reset to its two end points only, so point 1 is now the right end at x
    // 1.
    ASSERT_EQ(held->getPointCount(), 2);
    EXPECT_DOUBLE_EQ(held->getPoint(1)->x, 1.0);
}

TEST_F(PitchEnvelope, ValueTestTakesTheModeRowAndTheRange)
{
    page->getValue(kPitchRange)->changeValue(5);
    page->getValue(kPitchAccuracy)->changeValue(-3);
    // The range has already reached the process as 5; putting 9 there shows that the message sends
    // it again.
    process->setCurveRange(9);
    FMessage message("ValueTest");
    EXPECT_TRUE(page->handleMessage(&message));
    EXPECT_EQ(process->getCurveRange(), 5);
    EXPECT_EQ(process->getAccuracy(), -3);
}

// ---- The pane, the view and the dialog

TEST_F(PitchShiftView, TheViewShowsTheProcesssPageAndTheFrontPageTakesValueTest)
{
    process->setVoiceCount(1);
    process->setVoice(0, 5, 0, 100);
    process->setPage(1);
    PQuoravelPitchSetup setup(process.get());
    auto* view = new PQuoravelPitchView(process.get(), &setup);
    EXPECT_STREQ(view->getName().text(), "Pitch Shift");
    EXPECT_EQ(view->getPane()->getActivePane(), 1);
    EXPECT_EQ(view->getFrontPage(), view->getEnvelopePage());
    EXPECT_EQ(process->getPage(), 1);
    // Through the setup: the Envelope page takes it, so the voices stay as they are.
    view->getTransposePage()->clickKey(40, false, false);
    view->getEnvelopePage()->getValue(kPitchRange)->changeValue(3);
    process->setCurveRange(8);
    EXPECT_EQ(setup.valueTest(), 0);
    EXPECT_EQ(process->getCurveRange(), 3);
    // Still the 5 given to the process at the start: only the front page answered the setup.
    EXPECT_EQ(process->getTranspose(0), 5);
    // Page 0 to front: a restart, the process's page, and the Transpose page answers.
    restart() = false;
    view->getPane()->setActivePane(0);
    EXPECT_TRUE(restart());
    EXPECT_EQ(process->getPage(), 0);
    EXPECT_EQ(setup.valueTest(), 0);
    // The waiting edit arrives now, which shows that switching pages did not discard it.
    EXPECT_EQ(process->getTranspose(0), 40 - 48);
    view->release();
    // The setup outlives the view here, so it must no longer call the released view; with no view
    // it answers 0.
    EXPECT_EQ(setup.valueTest(), 0) << "the view is gone: nothing to ask";
}

TEST_F(PitchShiftView, TheDialogShowsThePitchViewForThePitchProcess)
{
    std::unique_ptr<PAudioSetup> setup(process->createSetup());
    ASSERT_NE(dynamic_cast<PQuoravelPitchSetup*>(setup.get()), nullptr);
    // The dialog picks the view by the process and setup it is given; the dynamic casts around
    // this prove the types before the static casts rely on them.
    UView* made = PAudioProcessDialog::createSetupView(*process, setup.get());
    ASSERT_NE(dynamic_cast<PQuoravelPitchView*>(made), nullptr);
    EXPECT_EQ(static_cast<PQuoravelPitchView*>(made)->getPane()->getPaneCount(), 2);
    EXPECT_STREQ(static_cast<PQuoravelPitchView*>(made)->getTransposePage()->getName().text(), "Transpose");
    EXPECT_STREQ(static_cast<PQuoravelPitchView*>(made)->getEnvelopePage()->getName().text(), "Envelope");
    // Released before the setup goes, since the view was made over it.
    made->release();
}

// ---- The keyboard under the mouse

class PitchKeyboardClicks : public GestureTest {
protected:
    PitchKeyboardClicks()
    {
        process = test::Ref<PQuoravelPitchProcess>(new PQuoravelPitchProcess);
        // Root 48 with transposes 2 and 4 puts the voices on 50 and 52; this has to be set before
        // the page is built.
        process->setRoot(48);
        process->setMultiShift(1);
        process->setVoiceCount(2);
        process->setVoice(0, 2, 0, 100);
        process->setVoice(1, 4, 0, 100);
        page = place(new HeardPage(process.get()));
        run();
    }
    // A click on key k of the page's keyboard with the modifier key held (0: none).
    void clickKey(int32_t key, uint8_t modifier)
    {
        PKeyboardView* keyboard = page->getKeyboard();
        URect rect;
        // The keyboard's key numbers start 12 lower than the page's. A failed assertion leaves
        // only this helper, so the test would go on without the click.
        ASSERT_TRUE(keyboard->getKeyRect(key - 12, rect));
        // Low on the key: a white key's lower half lies below the black keys.
        const int32_t x = (rect.left + rect.right) / 2, y = rect.bottom - 3;
        // The modifier goes down before the click and up after it, so the page finds it held when
        // the click arrives.
        if (modifier)
            host.keyDown(modifier);
        click(keyboard, x, y);
        if (modifier) {
            host.keyUp(modifier);
            // Lets the key release take effect, so that the modifier does not carry over into the
            // next click.
            run();
        }
    }

    test::Ref<PQuoravelPitchProcess> process;
    HeardPage* page = nullptr;
};

TEST_F(PitchKeyboardClicks, TheKeyboardHandsItsKeyAndTheHeldModifierToThePage)
{
    ASSERT_EQ(page->getSelected(), 0);
    clickKey(52, ui::kKeyShift);
    EXPECT_EQ(page->getSelected(), 1) << "shift selects the voice on 52";
    EXPECT_EQ(page->countVoices(), 2);
    clickKey(55, 0);
    EXPECT_EQ(page->countVoices(), 3) << "a plain click adds 55";
    // The added voice takes slot 2, the first free one, and becomes the selected one.
    EXPECT_EQ(page->getSelected(), 2);
    clickKey(60, ui::kKeyOption);
    EXPECT_EQ(page->getBase(), 60) << "option moves the base";
    EXPECT_EQ(page->countVoices(), 3) << "50, 52 and 55 lie within 44 .. 76";
    // The voice stays on 50 and is counted from the new base: 50 - 60 = -10.
    EXPECT_EQ(page->getSlot(0).transpose, -10);
}

TEST_F(PitchKeyboardClicks, AClickOnTheSplineSwitchMakesTheEnvelopeASpline)
{
    // The Envelope page works on the same process as the Transpose page placed by the fixture. No
    // curve was set, so it shows the process's default.
    auto* envelope = place(new PQuoravelPitchView2(process.get()));
    run();
    auto* switches = dynamic_cast<URadioGroupControl*>(envelope->getControl(kPitchCurveKind));
    ASSERT_NE(switches, nullptr);
    UControl* spline = switches->getButton(0);
    UControl* linear = switches->getButton(1);
    ASSERT_NE(linear, nullptr);
    EXPECT_NE(linear->getIntValue(), 0) << "the default curve is linear";
    click(spline, 5, 5);
    run();
    EXPECT_TRUE(envelope->getCurve()->isA("MFramedSpline"));
    // The new curve reaches the process from the click alone, with no "ValueTest".
    test::Ref<MInterpolator> held(process->getCurve());
    EXPECT_TRUE(held->isA("MFramedSpline"));
    // The two buttons exclude each other: choosing the spline turns the linear one off.
    EXPECT_EQ(linear->getIntValue(), 0);
}

}} // namespace
} // namespace lumetra::testing
