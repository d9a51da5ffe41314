// The pool's media finder: the audio criteria at their bounds (rounded seconds, whole
// minutes, frames, bytes past 2 GiB, Smaller/Greater/Between), names over clips and their
// regions, bit depth and channels, the stored criteria, the panels, the channel value, the
// finder's walk over every folder with retained results and their rows, the insert
// actions, and the pool's "Find" that opens one window and then raises it.
#include "project/pool/PAudioClipFilter.h"
#include "project/pool/PMediaFinder.h"

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "framework/GAction.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "project/pool/tests/PoolTestSupport.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDrawPort.h"
#include "ui/skin/UIDescription.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::AudioShape;
using test::Ref;
using F = PAudioClipFilter;

// One frame is 10 ms, so 59.5 s is exactly 5950 frames and the rounding cases meet their bounds
// without a fraction of a frame.
constexpr double kRate = 100.0; // a low rate keeps minutes-long files small

// Adds clips, regions, frozen criteria and result names to the pool fixture. Settings sections,
// hooks and the insert function belong to the whole process, so they are reset before a test as
// well as after it: criteria left by one test would otherwise be read by the next test's filter.
class MediaFinderTest : public testing::PoolPartTest {
protected:
    void SetUp() override
    {
        PoolPartTest::SetUp();
        // The panels are laid out by the standard metrics, whatever a test before changed.
        UScheme::resetMetricsForTests();
        // Must happen before a filter is made, since a filter reads the section in its
        // constructor.
        FDefaultPool::removeSection(F::kSection, F::kSectionVersion);
        PAudioClipFilter::setInsertFunction(nullptr);
        PPoolHooks hooks = PPool::getHooks();
        hooks.openFinder = &PMediaFinder::openFor;
        PPool::setHooks(hooks);
    }
    void TearDown() override
    {
        // The windows go first, because closing a finder window stores its criteria. Were the
        // sections removed before that, the closing windows would fill them again for the next
        // test.
        closeFinderWindows();
        PAudioClipFilter::setInsertFunction(nullptr);
        FDefaultPool::removeSection(F::kSection, F::kSectionVersion);
        FDefaultPool::removeSection("PMediaFinder", 0);
        PoolPartTest::TearDown();
    }
    void closeFinderWindows()
    {
        // A null model asks for a finder window of whatever pool, and the loop asks again after
        // each close. It ends only because close takes the window out of the desktop's reach at
        // once.
        while (UWindow* open = desktop->findWindowForModel("UFinderWindow", nullptr))
            open->close();
    }
    // A clip in the pool over a new file of the length in seconds at kRate.
    PAudioClip* clipOf(const std::string& name, double seconds, int32_t channels = 1, int32_t bits = 16,
                       GTreeEntry* into = nullptr)
    {
        AudioShape shape;
        shape.rate = kRate;
        shape.channels = channels;
        shape.bits = bits;
        // The length is rounded to whole frames before it is multiplied by the channels, so the
        // channels stay equally long: 0.5 s in stereo is 50 frames and 100 samples, and 0.01 s is
        // still 1 frame.
        shape.samples = std::vector<int16_t>(size_t(seconds * kRate + 0.5) * size_t(channels), 300);
        // The name is a file name with its extension; the item is listed without it, so "Take
        // 1.wav" appears as "Take 1" in the results.
        Ref<PAudioClip> made(test::clipOver(folder / ("Library/Audio/" + name), shape));
        auto* added = made.get(); // the pool keeps a reference of its own
        pool->addMedia(added, into);
        return added;
    }
    static MRegionMarker* region(PAudioClip* clip, double start, double length, const char* name)
    {
        auto* marker = new MRegionMarker(start, length, name);
        test::addEventTo(clip, marker);
        return marker;
    }
    // A filter with only the criteria of the flags in force, frozen as a search does.
    static void freeze(PAudioClipFilter& filter, int32_t flags)
    {
        // No panel is passed below, so there are no check boxes to ask: the filter takes its flags
        // from the values that are enabled. The enabled states must therefore be set before
        // applyOptions, which then disables the values as a running search does. Size units, size
        // mode and the high bound need no switch here, since the size flag covers them.
        filter.getNameValue()->setEnabled(flags & F::kName);
        filter.getSizeValue()->setEnabled(flags & F::kSize);
        filter.getBitSizeValue()->setEnabled(flags & F::kBitSize);
        filter.getChannelsValue()->setEnabled(flags & F::kChannels);
        filter.applyOptions(nullptr, false);
    }
    static std::vector<std::string> names(UFinder& finder)
    {
        // Each result adds one entry in table order, so the vector's length is also the number of
        // results, and a comparison with it checks count, order and text together.
        std::vector<std::string> out;
        for (int32_t i = 0; i < finder.countResults(); ++i) {
            CmStr text;
            UMediaFinderDef::getNameText(finder.getResult(i), text);
            out.push_back(text.text());
        }
        return out;
    }
};

// --- Criteria --------------------------------------------------------------------------

TEST_F(MediaFinderTest, SizesInSecondsAndMinutesRoundAtTheirBounds)
{
    struct Case {
        double seconds;
        int64_t wholeSeconds, minutes;
    };
    // 59.5 s rounds up into the first minute; 119.4 s stays in it, 119.6 s reaches the
    // second; 89 s is still one minute, 29.4 s none.
    const Case cases[] = {{59.4, 59, 0},  {59.5, 60, 1},   {59.6, 60, 1},   {89.0, 89, 1}, {29.4, 29, 0},
                          {119.4, 119, 1}, {119.5, 120, 2}, {119.6, 120, 2}, {0.01, 0, 0}};
    for (const Case& c : cases) {
        // The tenths of a second go into the name, so each case writes a file of its own: 59.4
        // gives "c.wav594.wav" and 59.5 gives "c.wav595.wav".
        PAudioClip* clip = clipOf("c.wav" + std::to_string(int(c.seconds * 10)) + ".wav", c.seconds);
        EXPECT_EQ(F::sizeOf(clip, F::kSeconds), c.wholeSeconds) << c.seconds;
        // Minutes are counted from the rounded seconds, not from the frames. 119.5 s is 11950
        // frames, which hold one whole minute, yet it rounds to 120 s and so counts as 2.
        EXPECT_EQ(F::sizeOf(clip, F::kMinutes), c.minutes) << c.seconds;
        // Frames keep what the seconds lose: the 0.01 s clip is 0 seconds long but 1 frame.
        EXPECT_EQ(F::sizeOf(clip, F::kFrames), int64_t(c.seconds * kRate + 0.5)) << c.seconds;
    }
}

TEST_F(MediaFinderTest, SmallerGreaterAndBetweenPassAtTheirBounds)
{
    PAudioClip* ten = clipOf("Ten.wav", 10.0);
    struct Case {
        int32_t mode, size, high;
        bool passes;
    };
    // Greater includes its bound and Smaller leaves it out. Between includes the low bound and
    // leaves out the high one, so a clip of 10 s passes 10 to 11 but not 9 to 10. Neighbouring
    // ranges thus never share a clip, and equal bounds (10, 10) or reversed ones (10, 5) pass
    // nothing.
    const Case cases[] = {
        {F::kSmaller, 10, 0, false}, {F::kSmaller, 11, 0, true}, {F::kSmaller, 9, 0, false},
        {F::kGreater, 10, 0, true},  {F::kGreater, 9, 0, true},  {F::kGreater, 11, 0, false},
        {F::kBetween, 10, 11, true}, {F::kBetween, 9, 10, false}, {F::kBetween, 11, 12, false},
        {F::kBetween, 10, 10, false}, {F::kBetween, 10, 5, false}, {F::kBetween, 0, 2147483647, true},
    };
    for (const Case& c : cases) {
        // A filter stores its criteria when it goes, and the next one reads them. Each case
        // therefore sets all the values it depends on instead of counting on fresh defaults.
        PAudioClipFilter filter;
        filter.getSizeUnitsValue()->setValue(F::kSeconds);
        filter.getSizeModeValue()->setValue(c.mode);
        filter.getSizeValue()->setValue(c.size);
        filter.getSizeHighValue()->setValue(c.high);
        freeze(filter, F::kSize);
        EXPECT_EQ(filter.accept(ten), c.passes) << c.mode << " " << c.size << " " << c.high;
    }
}

TEST_F(MediaFinderTest, BytesCompareWholePastTwoGigabytes)
{
    PAudioClip* big = clipOf("Big.wav", 1.0);
    PAudioClip* small = clipOf("Small.wav", 1.0);
    // A sparse file: 3 GB on paper, nothing on the disk.
    const std::string bigPath = folder / "Library/Audio/Big.wav";
    // Only the file grows; the clip was made while it was short. The check below passes only if
    // the size in bytes comes from the file as it is now, not from a length noted when the clip
    // was made.
    std::filesystem::resize_file(bigPath, 3000000000ull);
    // The comparison needs 64 bits: cut to a signed 32-bit number, 3000000000 would become
    // -1294967296 and count as smaller than every positive bound.
    ASSERT_EQ(F::sizeOf(big, F::kBytes), 3000000000ll);
    const int64_t smallBytes = F::sizeOf(small, F::kBytes);
    ASSERT_GT(smallBytes, 44);
    struct Case {
        int32_t mode, size;
        bool bigPasses, smallPasses;
    };
    // The first two rows use the largest bound a 32-bit value can hold, which the big file still
    // exceeds. The other four step over the small file's own size: at exactly that size Greater
    // passes and Smaller fails, and one byte more turns both around.
    const Case cases[] = {
        {F::kGreater, 2147483647, true, false},
        {F::kSmaller, 2147483647, false, true},
        {F::kGreater, int32_t(smallBytes), true, true},
        {F::kGreater, int32_t(smallBytes + 1), true, false},
        {F::kSmaller, int32_t(smallBytes), false, false},
        {F::kSmaller, int32_t(smallBytes + 1), false, true},
    };
    for (const Case& c : cases) {
        PAudioClipFilter filter;
        filter.getSizeUnitsValue()->setValue(F::kBytes);
        // The mode and the bound differ from case to case, while the high bound is left alone, as
        // only Between reads it.
        filter.getSizeModeValue()->setValue(c.mode);
        filter.getSizeValue()->setValue(c.size);
        freeze(filter, F::kSize);
        EXPECT_EQ(filter.accept(big), c.bigPasses) << c.mode << " " << c.size;
        EXPECT_EQ(filter.accept(small), c.smallPasses) << c.mode << " " << c.size;
    }
}

TEST_F(MediaFinderTest, BitDepthItemsAndChannelCountsPickTheirClips)
{
    PAudioClip* mono16 = clipOf("Mono16.wav", 0.5, 1, 16);
    PAudioClip* stereo24 = clipOf("Stereo24.wav", 0.5, 2, 24);
    PAudioClip* mono8 = clipOf("Mono8.wav", 0.5, 1, 8);
    // The criterion's value is a position in this list, not a depth: item 3 means 24 bits. No clip
    // here has 20 bits, so item 2 must refuse all three.
    const int32_t depths[] = {8, 16, 20, 24};
    for (int32_t item = 0; item < 4; ++item) {
        PAudioClipFilter filter;
        filter.getBitSizeValue()->setValue(item);
        freeze(filter, F::kBitSize);
        EXPECT_EQ(filter.getBitDepth(), depths[item]);
        EXPECT_EQ(filter.accept(mono8), depths[item] == 8) << item;
        EXPECT_EQ(filter.accept(mono16), depths[item] == 16) << item;
        EXPECT_EQ(filter.accept(stereo24), depths[item] == 24) << item;
    }
    // The count has to be equal, not just reached: 3 matches neither clip, and 1 does not let the
    // stereo clip through.
    for (int32_t channels : {1, 2, 3}) {
        PAudioClipFilter filter;
        filter.getChannelsValue()->setValue(channels);
        freeze(filter, F::kChannels);
        EXPECT_EQ(filter.accept(mono16), channels == 1);
        EXPECT_EQ(filter.accept(stereo24), channels == 2);
    }
    // The audio filter's channel range is 1 to 16.
    PAudioClipFilter filter;
    // The value itself pulls a number to the nearer end of its range, so the filter has no count
    // outside it to compare with.
    filter.getChannelsValue()->setValue(17);
    EXPECT_EQ(filter.getChannelsValue()->getValue(), 16);
    filter.getChannelsValue()->setValue(0);
    EXPECT_EQ(filter.getChannelsValue()->getValue(), 1);
}

TEST_F(MediaFinderTest, NamePatternsNeverDoubleAStar)
{
    // A star is added at an end only where none stands, and empty text gives one star, not two. In
    // the last pair the typed text is a\*, whose star is escaped and stands for itself, so the end
    // still gets a star of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"", "*"},          {"kick", "*kick*"},   {"*kick", "*kick*"}, {"kick*", "*kick*"},
        {"*kick*", "*kick*"}, {"*", "*"},         {"k", "*k*"},        {"a\\*", "*a\\**"},
    };
    for (const auto& [typed, pattern] : cases)
        EXPECT_STREQ(F::namePattern(CmStr(typed)).text(), pattern) << typed;
}

TEST_F(MediaFinderTest, NamesMatchAnywhereWithoutCaseAndStarsTypedAtTheEndsStillSearch)
{
    PAudioClip* take = clipOf("Drum Take.wav", 0.5);
    PAudioClip* other = clipOf("Bass.wav", 0.5);
    struct Case {
        const char* typed;
        bool take, other;
    };
    // The typed text is wrapped as namePattern does it: "take" searches as "*take*" and finds the
    // end of "Drum Take", "*Take" gains only the star at its end, and the empty text becomes "*",
    // which both clips pass.
    const Case cases[] = {{"take", true, false}, {"DRUM", true, false}, {"*Take", true, false},
                          {"Drum*", true, false}, {"*drum take*", true, false}, {"", true, true},
                          {"x", false, false}, {"Drum Take.wav", false, false}};
    // The last: the item's name, not its file's, is searched.
    for (const Case& c : cases) {
        PAudioClipFilter filter;
        filter.getNameValue()->setText(c.typed);
        freeze(filter, F::kName);
        EXPECT_EQ(filter.accept(take), c.take) << c.typed;
        EXPECT_EQ(filter.accept(other), c.other) << c.typed;
    }
}

TEST_F(MediaFinderTest, MatchingRegionsAreResultsEvenWhenTheirClipFails)
{
    PAudioClip* clip = clipOf("Song.wav", 2.0, 2);
    region(clip, 0.0, 50.0, "Verse");
    region(clip, 50.0, 50.0, "Chorus verse");
    region(clip, 100.0, 50.0, "Bridge");
    // A region without a name is in none of the lists below, not even when the empty pattern takes
    // everything else.
    region(clip, 150.0, 10.0, nullptr);
    // On the stack, as no window is opened on this finder. The tests that open one make the finder
    // with new and release it, so that it lives by the window's reference.
    PMediaFinder finder(pool);
    auto* filter = static_cast<PAudioClipFilter*>(finder.getFilter(0));
    filter->getNameValue()->setText("verse");
    // The clip fails the name and, in a second search, the channels: its regions stay.
    for (int32_t flags : {int32_t(F::kName), F::kName | F::kChannels}) {
        // With the name alone the clip fails because "Song" holds no "verse". Adding a second
        // criterion must not take away the regions found by name, so both rounds expect the same
        // list.
        freeze(*filter, flags);
        finder.search(filter);
        EXPECT_EQ(names(finder), (std::vector<std::string>{"Song / Verse", "Song / Chorus verse"})) << flags;
    }
    // An empty name with the criterion on: every named region and every clip.
    filter->getNameValue()->setText("");
    filter->getChannelsValue()->setValue(2);
    // Values changed after a freeze need another freeze before the next search, which works with
    // the frozen criteria. The channels now equal the clip's 2, so the clip passes both criteria
    // and follows its own regions.
    freeze(*filter, F::kName | F::kChannels);
    finder.search(filter);
    EXPECT_EQ(names(finder), (std::vector<std::string>{"Song / Verse", "Song / Chorus verse",
                                                       "Song / Bridge", "Song"}));
    // Without criteria every clip passes and no region is made.
    freeze(*filter, 0);
    finder.search(filter);
    EXPECT_EQ(names(finder), (std::vector<std::string>{"Song"}));
}

TEST_F(MediaFinderTest, OnlyAudioClipsPassTheAudioFilterAndOnlyVideoClipsTheVideoFilter)
{
    PAudioClip* clip = clipOf("Clip.wav", 0.5);
    // Its text is a clip's file name, so a filter that went by text alone would take it. The class
    // decides first, even with no criterion in force, and null is refused in the same way.
    Ref<CmString> text(new CmString("Clip.wav"));
    PAudioClipFilter audio;
    freeze(audio, 0);
    EXPECT_TRUE(audio.accept(clip));
    EXPECT_FALSE(audio.accept(text.get()));
    EXPECT_FALSE(audio.accept(nullptr));
    PVideoClipFilter video;
    video.applyOptions(nullptr, false);
    EXPECT_FALSE(video.accept(clip));
    EXPECT_FALSE(video.accept(nullptr));
    EXPECT_STREQ(audio.getTitle(), "Audio");
    EXPECT_STREQ(video.getTitle(), "Video");
}

TEST_F(MediaFinderTest, TheVideoNameMatchesTheWholeNameAsTyped)
{
    PVideoClipFilter video;
    // The text is the whole pattern, with no stars added, unlike the audio filter. "Clip" has to
    // equal "Clip.wav" and fails, "Clip*" reaches the end, and the empty text matches only an
    // empty name. Case is still ignored, as "clip.wav" shows.
    const std::pair<const char*, bool> cases[] = {{"Clip", false}, {"clip.wav", true}, {"Clip*", true},
                                                  {"*lip*", true}, {"", false}};
    // The video test stands on the pattern: a video class is not part of this program.
    for (const auto& [typed, matches] : cases) {
        video.getNameValue()->setText(typed);
        video.applyOptions(nullptr, false);
        // Without a panel both video criteria are in force; with one, the check boxes decide.
        EXPECT_EQ(video.getFlags(), PVideoClipFilter::kName | PVideoClipFilter::kSize);
        EXPECT_EQ(video.getMatcher().match("Clip.wav"), matches) << typed;
        EXPECT_FALSE(video.getNameValue()->isEnabled());
        // Gives the value back after the freeze, as at the end of a search, before the next round
        // types its pattern.
        video.applyOptions(nullptr, true);
        EXPECT_TRUE(video.getNameValue()->isEnabled());
    }
}

// --- Stored criteria and the panel -------------------------------------------------------

TEST_F(MediaFinderTest, AnEmptySectionGetsTheDefaultsAndAFilledOneIsLeftAlone)
{
    ASSERT_TRUE(F::fillDefaultSection());
    // With false the section is looked up but not made, so the null check below does prove that
    // the fill created it.
    FDefaults* section = FDefaultPool::getSection(F::kSection, F::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->getInt("Flags"), 1);
    EXPECT_EQ(section->getInt("Channels"), 1);
    EXPECT_STREQ(section->getString("Name"), "");
    for (const char* key : {"Size Units", "Size Mode", "Size", "Size High", "Bit Size"})
        EXPECT_EQ(section->getInt(key), 0) << key;
    // The three entries checked by name and the five zeros make eight, so an entry added to the
    // defaults has to be added here as well.
    EXPECT_EQ(section->getEntryCount(), 8);
    // Differs from the default of 1, so a second fill that wrote over the section would show.
    section->setInt("Flags", 6);
    ASSERT_TRUE(F::fillDefaultSection());
    EXPECT_EQ(section->getInt("Flags"), 6);
}

TEST_F(MediaFinderTest, TheCriteriaSurviveTheFilterThroughTheSettings)
{
    {
        PAudioClipFilter filter;
        EXPECT_EQ(filter.getFlags(), 0); // no section yet: nothing read
        // The last letter lies outside ASCII, so the text also has to pass through the settings
        // without a change of encoding.
        filter.getNameValue()->setText("Kick ü");
        filter.getSizeUnitsValue()->setValue(F::kBytes);
        filter.getSizeModeValue()->setValue(F::kBetween);
        filter.getSizeValue()->setValue(2147483647);
        // One below the low bound on purpose: the pair is stored and read back as it was set, not
        // put in order.
        filter.getSizeHighValue()->setValue(2147483646);
        filter.getBitSizeValue()->setValue(3);
        filter.getChannelsValue()->setValue(16);
        freeze(filter, F::kName | F::kBitSize | F::kChannels);
        // The search is over: the criteria come back as the window restores them.
        filter.applyOptions(nullptr, true);
    }
    FDefaults* section = FDefaultPool::getSection(F::kSection, F::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    // Size is not among the flags, yet its figures are stored below. A criterion that is switched
    // off keeps its values for the next time it is checked.
    EXPECT_EQ(section->getInt("Flags"), F::kName | F::kBitSize | F::kChannels);
    EXPECT_EQ(section->getInt("Size"), 2147483647);
    {
        // A second filter reads in its constructor what the first one stored at its end. The
        // settings section is the only link between the two.
        PAudioClipFilter filter;
        EXPECT_EQ(filter.getFlags(), F::kName | F::kBitSize | F::kChannels);
        EXPECT_STREQ(filter.getNameValue()->getText().text(), "Kick ü");
        EXPECT_EQ(filter.getSizeUnitsValue()->getValue(), F::kBytes);
        EXPECT_EQ(filter.getSizeModeValue()->getValue(), F::kBetween);
        EXPECT_EQ(filter.getSizeValue()->getValue(), 2147483647);
        EXPECT_EQ(filter.getSizeHighValue()->getValue(), 2147483646);
        EXPECT_EQ(filter.getBitSizeValue()->getValue(), 3);
        EXPECT_EQ(filter.getChannelsValue()->getValue(), 16);
        // Never shown, never searched: the criteria it read are what it stores.
    }
    EXPECT_EQ(section->getInt("Flags"), F::kName | F::kBitSize | F::kChannels);
}

TEST_F(MediaFinderTest, ThePanelHoldsTheBoxesAndTheFieldsAndFollowsTheBoxes)
{
    // Filled before the finder makes its filters, which then read Flags 1; this is why the name
    // box starts checked and the other three do not.
    ASSERT_TRUE(F::fillDefaultSection());
    PMediaFinder finder(pool);
    auto* filter = static_cast<PAudioClipFilter*>(finder.getFilter(0));
    Ref<UView> panel(filter->createOptionsView());
    ASSERT_NE(panel.get(), nullptr);
    EXPECT_EQ(panel->getFrame(), URect(0, 0, 415, 120));
    const char* titles[] = {"Name", "Size", "Bitsize", "Channels"};
    for (int32_t i = 0; i < 4; ++i) {
        UCheckBox* box = filter->getCheckBox(i);
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->getName().text(), titles[i]);
        EXPECT_EQ(box->getFrame().left, 8);
        // Four rows, 28 apart, start at the margin of 8, so the boxes stand at 8, 36, 64 and 92.
        EXPECT_EQ(box->getFrame().top, 8 + i * 28);
        // The tags run on from kNameTag in the order of the rows, which ties the position of a box
        // to its criterion; a box put in between would shift the later tags.
        EXPECT_EQ(box->getValue()->getTag(), F::kNameTag + i);
        // Flags 1 from the defaults: only the name box is checked.
        EXPECT_EQ(box->getValue()->getValue(), i == 0 ? box->getValue()->getMax() : box->getValue()->getMin());
    }
    // No pool window is open: no "Select in Pool".
    std::vector<UView*> children;
    panel->getChildren(children);
    for (UView* child : children)
        EXPECT_FALSE(child->isA("UTextButton")) << child->getName().text();
    EXPECT_TRUE(filter->getNameValue()->isEnabled());
    EXPECT_FALSE(filter->getSizeValue()->isEnabled());
    EXPECT_FALSE(filter->getBitSizeValue()->isEnabled());

    // Checking "Size" enables its fields; the high bound only while the mode is Between.
    filter->getCheckBox(1)->getValue()->changeValue(1);
    EXPECT_TRUE(filter->getSizeValue()->isEnabled());
    EXPECT_TRUE(filter->getSizeUnitsValue()->isEnabled());
    EXPECT_TRUE(filter->getSizeModeValue()->isEnabled());
    EXPECT_FALSE(filter->getSizeHighValue()->isEnabled());
    filter->getSizeModeValue()->changeValue(F::kBetween);
    EXPECT_TRUE(filter->getSizeHighValue()->isEnabled());
    filter->getSizeModeValue()->changeValue(F::kGreater);
    EXPECT_FALSE(filter->getSizeHighValue()->isEnabled());
    // Back to Between first, so that the high bound is open again when the box is cleared.
    // Otherwise the last check of this step would find it closed by the mode and say nothing about
    // the box.
    filter->getSizeModeValue()->changeValue(F::kBetween);
    filter->getCheckBox(1)->getValue()->changeValue(0);
    EXPECT_FALSE(filter->getSizeValue()->isEnabled());
    EXPECT_FALSE(filter->getSizeHighValue()->isEnabled());
    filter->getCheckBox(3)->getValue()->changeValue(1);
    EXPECT_TRUE(filter->getChannelsValue()->isEnabled());

    // A search freezes everything and takes the flags from the boxes; after it they return.
    filter->applyOptions(panel.get(), false);
    // The size box was cleared and the bit size box never checked, so only name and channels are
    // left.
    EXPECT_EQ(filter->getFlags(), F::kName | F::kChannels);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(filter->getCheckBox(i)->isEnabled()) << i;
    for (UValue* value : std::initializer_list<UValue*>{filter->getNameValue(), filter->getSizeValue(),
                                                        filter->getSizeHighValue(), filter->getSizeUnitsValue(),
                                                        filter->getSizeModeValue(), filter->getBitSizeValue(),
                                                        filter->getChannelsValue()})
        EXPECT_FALSE(value->isEnabled());
    // A disabled box's value is not followed.
    filter->update(filter->getCheckBox(2)->getValue(), UValue::kHintChanged);
    EXPECT_FALSE(filter->getBitSizeValue()->isEnabled());
    // Each field comes back as its box says: name and channels are checked and open again, while
    // size stays closed. Were all fields simply enabled, unchecked criteria could be edited.
    filter->applyOptions(panel.get(), true);
    EXPECT_TRUE(filter->getNameValue()->isEnabled());
    EXPECT_TRUE(filter->getChannelsValue()->isEnabled());
    EXPECT_FALSE(filter->getSizeValue()->isEnabled());
    EXPECT_TRUE(filter->getCheckBox(0)->isEnabled());
}

TEST_F(MediaFinderTest, TheVideoPanelChecksTheNameAndLeavesTheSize)
{
    PVideoClipFilter video;
    Ref<UView> panel(video.createOptionsView());
    EXPECT_EQ(panel->getFrame(), URect(0, 0, 250, 64));
    EXPECT_TRUE(video.getNameValue()->isEnabled());
    EXPECT_FALSE(video.getSizeValue()->isEnabled());
    video.applyOptions(panel.get(), false);
    // The boxes decide here and only the name is checked. The same call without a panel takes name
    // and size together.
    EXPECT_EQ(video.getFlags(), PVideoClipFilter::kName);
}

TEST_F(MediaFinderTest, TheChannelValueReadsMonoAndStereoAndNumbers)
{
    UChannelValue value(1, 16);
    struct Case {
        const char* typed;
        int32_t value;
        const char* shown;
    };
    // Text that starts with m or s, in either case, is read by that letter alone, so "Surround" is
    // 2 and "M5" is 1. Other text is read as a number and held within 1 to 16: "17" gives 16, and
    // "0" gives 1, which is shown as "Mono".
    const Case cases[] = {{"Mono", 1, "Mono"},  {"s", 2, "Stereo"}, {"Surround", 2, "Stereo"}, {"m", 1, "Mono"},
                          {"S", 2, "Stereo"},   {"3", 3, "3"},      {"16", 16, "16"},          {"17", 16, "16"},
                          {"0", 1, "Mono"},     {"M5", 1, "Mono"}};
    for (const Case& c : cases) {
        value.setString(c.typed);
        EXPECT_EQ(value.getValue(), c.value) << c.typed;
        CmStr shown;
        value.getString(shown);
        EXPECT_STREQ(shown.text(), c.shown) << c.typed;
    }
    // An object made by class name gets the class's own range of 1 to 10, not the 1 to 16 used by
    // the audio filter, so the filter has to set its range itself.
    Ref<CmObject> made(FClassRegistry::getRegistry().createObject("UChannelValue"));
    auto* registered = dynamic_cast<UChannelValue*>(made.get());
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->getMin(), 1);
    EXPECT_EQ(registered->getMax(), 10);
    registered->setValue(2);
    Ref<CmObject> copy(registered->clone());
    // The copy must be a channel value too; as a plain value it would show 2 as a number and not
    // as "Stereo".
    ASSERT_NE(dynamic_cast<UChannelValue*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<UChannelValue*>(copy.get())->getValue(), 2);
}

// --- The finder ---------------------------------------------------------------------------

TEST_F(MediaFinderTest, TheWalkVisitsEveryFolderAndTheResultsOutliveThePool)
{
    GTreeEntry* mine = pool->getTree()->insertEntry(pool->getAudioFolder(), nullptr, "Mine");
    clipOf("A.wav", 0.5);
    PAudioClip* inFolder = clipOf("B.wav", 0.5, 1, 16, mine);
    region(inFolder, 0.0, 10.0, "B one");
    PAudioClip* trashed = clipOf("C.wav", 0.5);
    // The trash is a folder of the same pool, so a clip moved there is still visited and listed.
    pool->moveToTrash(trashed);
    auto* finder = new PMediaFinder(pool);
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    // The name is empty and lets every clip pass. The criterion is switched on for its other
    // effect: regions are listed only while the name is searched.
    freeze(*filter, F::kName);
    finder->search(filter);
    // Depth first: the user folder (made first) before the clip beside it, the trash last.
    EXPECT_EQ(names(*finder), (std::vector<std::string>{"B / B one", "B", "A", "C"}));
    // The results are the finder's own references.
    pool->release();
    // A new pool takes the old one's place, so the fixture goes on with a live one. The second
    // comparison reads names from clips whose pool has let them go, which works only because the
    // finder retained them.
    pool = new PPool(nullptr);
    EXPECT_EQ(names(*finder), (std::vector<std::string>{"B / B one", "B", "A", "C"}));
    finder->release();
}

TEST_F(MediaFinderTest, AFinderWithoutPoolFindsNothingAndSaysSo)
{
    // Lies in the fixture's pool, which the finder is not given, so a search that reached that
    // pool by some other way would show up as a result.
    clipOf("A.wav", 0.5);
    auto* finder = new PMediaFinder(nullptr);
    // The status line is asked for in addition to the usual flags, because the test reads its
    // label.
    UFinderWindow* window = finder->openWindow("Find media", PMediaFinder::kWindowFlags | UFinder::kOpenStatusLine);
    // From here the window keeps the finder alive, so the pointer may be used up to the close and
    // not after it.
    finder->release();
    window->getFinderView()->pressStart();
    EXPECT_EQ(finder->countResults(), 0);
    EXPECT_STREQ(window->getFinderView()->getStatusLabel()->getName().text(), "0 file(s) found");
    window->close();
}

TEST_F(MediaFinderTest, TheColumnsAndTheRowsOfItemsAndRegions)
{
    PAudioClip* clip = clipOf("Take 1.wav", 1.0, 2);
    region(clip, 0.0, 10.0, "Intro");
    Ref<PMediaFinder> finder(new PMediaFinder(pool));
    Ref<UColumnList> columns(finder->createColumns());
    ASSERT_EQ(columns->countColumns(), 3);
    const std::pair<const char*, int32_t> expected[] = {{"Name", 150}, {"Info", 150}, {"Path", 300}};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(columns->getColumnAt(i)->getTitle().text(), expected[i].first);
        EXPECT_EQ(columns->getColumnAt(i)->getWidth(), expected[i].second);
        EXPECT_EQ(columns->getColumnAt(i)->getMinWidth(), 10);
    }
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    // The letter occurs in both "Take 1" and "Intro", in different cases, so the clip and its
    // region are both found.
    filter->getNameValue()->setText("t");
    freeze(*filter, F::kName);
    finder->search(filter);
    EXPECT_EQ(names(*finder), (std::vector<std::string>{"Take 1 / Intro", "Take 1"}));
    Ref<UFinderDef> def(finder->createMatrixDef());
    ASSERT_TRUE(def->isA("UMediaFinderDef"));
    // A result of another class, and columns outside 0 to 2, are left undrawn.
    Ref<CmString> stranger(new CmString("x"));
    Ref<PMediaFinder> other(new PMediaFinder(nullptr));
    // Results can be added without a search, which is the way to get an object of a foreign class
    // into the list.
    other->addResult(stranger.get());
    Ref<UFinderDef> otherDef(other->createMatrixDef());
    CmStr ignored;
    EXPECT_FALSE(UMediaFinderDef::getNameText(stranger.get(), ignored));
    EXPECT_FALSE(UMediaFinderDef::getNameText(nullptr, ignored));
    other->clearResults();
}

TEST_F(MediaFinderTest, InsertActionsGoToTheInsertFunctionWithTheSelectedResults)
{
    // Static because the lambda captures nothing and so cannot reach a local variable. It outlives
    // the test body, hence the clear before use.
    static std::vector<std::string> heard;
    heard.clear();
    PAudioClipFilter::setInsertFunction([](PPool* pool, GAction* action, const std::vector<CmObject*>& objects, bool query) {
        // A note reads: action name, "?" for a question or "!" for performing, "pool" if one was
        // passed, then the objects' names in the order given.
        std::string note = std::string(action->getName().text()) + (query ? " ?" : " !") + (pool ? " pool" : "");
        for (CmObject* object : objects) {
            CmStr text;
            UMediaFinderDef::getNameText(object, text);
            note += std::string(" ") + text.text();
        }
        heard.push_back(note);
        // Two different answers, so the table can tell that the function's own result came back,
        // and for which kind of message.
        return query ? 1 : -1;
    });
    PAudioClip* clip = clipOf("Loop.wav", 1.0);
    region(clip, 0.0, 10.0, "Loop A");
    clipOf("Other.wav", 1.0);
    auto* finder = new PMediaFinder(pool);
    UFinderWindow* window = finder->openWindow("Find media", PMediaFinder::kWindowFlags);
    finder->release();
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    filter->getNameValue()->setText("loop");
    // No criteria are stored at this point, so the name box starts unchecked. Start takes the
    // flags from the boxes; without this line the name would not be searched, and all clips would
    // be listed without regions.
    filter->getCheckBox(0)->getValue()->changeValue(1);
    window->getFinderView()->pressStart();
    ASSERT_EQ(finder->countResults(), 2);
    UMatrixView* table = window->getFinderView()->getTable();
    table->selectRow(0);
    // Adds to the selection instead of replacing it: both rows turn up in each note.
    table->selectRow(1);

    struct Case {
        uint32_t id;
        const char* category;
        const char* name;
        bool handled;
        int32_t answer;
    };
    // Id 2001 asks whether an action is possible and 2000 performs it. The last three rows each
    // have one part wrong, first the name, then the category, then the id. They must not reach the
    // insert function, which is why only three notes are expected.
    const Case cases[] = {
        {2001, "Media", "Insert into Project at Cursor", true, 1},
        {2000, "Media", "Insert into Project at Origin", true, -1},
        {2001, "Media", "Insert into Project at Timecode Position", true, 1},
        {2001, "Media", "Find", false, 0},
        {2001, "Edit", "Insert into Project at Cursor", false, 0},
        {2002, "Media", "Insert into Project at Cursor", false, 0},
    };
    for (const Case& c : cases) {
        FMessage message(c.id);
        message.setObject("Action", new GAction(c.category, c.name), 1);
        EXPECT_EQ(offerMessage(window, &message), c.handled ? c.answer : 0) << c.name;
    }
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "Insert into Project at Cursor ? pool Loop / Loop A Loop",
                         "Insert into Project at Origin ! pool Loop / Loop A Loop",
                         "Insert into Project at Timecode Position ? pool Loop / Loop A Loop",
                     }));
    FMessage bare(2001);
    // Offered straight to the filter with no action in it, the message gets -1, where an action
    // that the filter does not serve gets 0.
    EXPECT_EQ(offerMessage(filter, &bare), -1);
    // Without an insert function nothing is possible here.
    PAudioClipFilter::setInsertFunction(nullptr);
    FMessage unserved(2001);
    unserved.setObject("Action", new GAction("Media", "Insert into Project at Cursor"), 1);
    EXPECT_FALSE(filter->handleMessage(&unserved));
    window->close();
}

// --- "Find" -------------------------------------------------------------------------------

TEST_F(MediaFinderTest, FindAsksForMediaAndAWindow)
{
    UWindow* poolWindow = open<testing::UDocWindow>(URect(40, 40, 400, 300), "Pool");
    struct Case {
        bool withMedia, withWindow;
        bool handled;
    };
    // The order matters: the pool is still empty in the first two rows, the third puts a clip in,
    // and the fourth finds it there. Only media and a window together make "Find" possible.
    const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    // Performing with nothing to find opens nothing either way.
    for (const Case& c : cases) {
        // The count keeps the last two rows from writing the same file twice.
        if (c.withMedia && pool->countMedia() == 0)
            clipOf("One.wav", 0.5);
        FMessage query(2001);
        query.setObject("Action", new GAction("Media", "Find"), 1);
        if (c.withWindow) {
            // The message takes over one reference to an object set with 1. The new action brings
            // its own, but the window belongs to the desktop and must be retained first, or it
            // would lose a reference when the message goes.
            poolWindow->retain();
            query.setObject("Window", poolWindow, 1);
        }
        EXPECT_EQ(offerMessage(pool, &query), c.handled ? 1 : 0) << c.withMedia << c.withWindow;
    }
}

TEST_F(MediaFinderTest, ASecondFindBringsTheFirstWindowForward)
{
    clipOf("One.wav", 0.5);
    UWindow* poolWindow = open<testing::UDocWindow>(URect(40, 40, 400, 300), "Pool");
    auto find = [&] {
        FMessage message(2000);
        message.setObject("Action", new GAction("Media", "Find"), 1);
        poolWindow->retain();
        message.setObject("Window", poolWindow, 1);
        return pool->handleMessage(&message);
    };
    // The answer is false although the window opens, so it says nothing about success; the test
    // looks for the window on the desktop instead.
    EXPECT_FALSE(find());
    run();
    UWindow* first = desktop->findWindowForModel("UFinderWindow", nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getName().text(), "Find media");
    EXPECT_EQ(first->getParentWindow(), poolWindow);
    auto* finder = static_cast<UFinderWindow*>(first)->getFinderView()->getFinder();
    ASSERT_TRUE(finder->isA("PMediaFinder"));
    EXPECT_EQ(static_cast<PMediaFinder*>(finder)->getPool(), pool);
    // Start therefore has the results ready when it returns, which the tests that count them right
    // after pressStart rely on.
    EXPECT_FALSE(finder->isThreaded());

    // Another window in front, then "Find" again: the same window comes back to the front.
    UWindow* other = open<testing::UDocWindow>(URect(60, 60, 300, 200), "Other");
    run();
    // Makes sure that the other window really took the front. Without this the check after the
    // second "Find" would also hold if nothing had been raised.
    EXPECT_NE(desktop->getFrontDocumentWindow(), first);
    EXPECT_FALSE(find());
    run();
    EXPECT_EQ(desktop->getFrontDocumentWindow(), first);
    // Counted over all planes, because the front window alone would not reveal a second finder
    // opened behind it.
    int32_t finders = 0;
    for (int32_t plane = 0; plane < UDesktop::kPlaneCount; ++plane)
        for (UWindow* window : desktop->getWindows(plane))
            finders += window->isA("UFinderWindow") ? 1 : 0;
    EXPECT_EQ(finders, 1);
    (void)other;

    // Another project's pool gets a finder of its own; each "Find" raises its pool's.
    Ref<PPool> second(new PPool(nullptr));
    // The search for an open finder goes by pool, not just by window class: the first window is
    // still open here, and yet a second one has to appear.
    UWindow* secondWindow = PMediaFinder::openFor(second.get(), nullptr);
    ASSERT_NE(secondWindow, nullptr);
    EXPECT_NE(secondWindow, first);
    EXPECT_EQ(PMediaFinder::openFor(pool, nullptr), first);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), first);
    EXPECT_EQ(PMediaFinder::openFor(second.get(), nullptr), secondWindow);
    EXPECT_EQ(desktop->getFrontDocumentWindow(), secondWindow);
    // Closed while its pool is still alive. The reference to that pool ends with the test body,
    // before TearDown closes the finder windows that are left.
    secondWindow->close();
}

TEST_F(MediaFinderTest, ClosingTheFinderWindowStoresTheCriteria)
{
    ASSERT_TRUE(F::fillDefaultSection());
    clipOf("One.wav", 0.5);
    UWindow* window = PMediaFinder::openFor(pool, nullptr);
    ASSERT_NE(window, nullptr);
    auto* finder = static_cast<UFinderWindow*>(window)->getFinderView()->getFinder();
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    filter->getNameValue()->setText("Snare");
    EXPECT_TRUE(filter->getNameValue()->isEnabled());
    // Box 2 is the bit size. Start is never pressed, so what is stored has to come from the panel
    // as it stands when the window closes.
    filter->getCheckBox(2)->getValue()->changeValue(1);
    window->close();
    // The settings are read only after the event loop has run, when the work started by the close
    // is done.
    run();
    FDefaults* section = FDefaultPool::getSection(F::kSection, F::kSectionVersion, false);
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->getString("Name"), "Snare");
    // The name flag comes from the defaults filled in above and the bit size flag from the click.
    EXPECT_EQ(section->getInt("Flags"), F::kName | F::kBitSize);
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A window that shows the pool, as the pool window answers "ModelCompare".
class ShowsPool : public testing::UDocWindow {
public:
    ShowsPool(const URect& frame, uint32_t style, const char* name, testing::Journal* journal)
        : testing::UDocWindow(frame, style, name, journal)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        // Answers for one pool only, and for none while the member is null. Setting or clearing
        // the member is thus enough to make the pool find or lose its window.
        if (message && message->is("ModelCompare"))
            return pool && message->getObject("Model") == pool;
        return testing::UDocWindow::handleMessage(message);
    }
    PPool* pool = nullptr;
};

// At namespace level because the hook's lambda captures nothing. The window's name comes first,
// then the selected items in order.
std::vector<std::string> gSelected;

TEST_F(MediaFinderTest, SelectInPoolShowsWithAPoolWindowAndSelectsTheResults)
{
    PPoolHooks hooks = PPool::getHooks();
    hooks.selectInWindow = [](PPool*, UWindow* window, const CmContainer& items) {
        gSelected.clear();
        gSelected.push_back(window->getName().text());
        // The container hands out a new iterator that the caller owns, so the unique_ptr deletes
        // it.
        std::unique_ptr<CmIterator> it(items.newIterator());
        for (; !it->isDone(); it->next()) {
            CmStr text;
            UMediaFinderDef::getNameText(it->current(), text);
            gSelected.push_back(text.text());
        }
        return true;
    };
    PPool::setHooks(hooks);
    gSelected.clear();
    PAudioClip* clip = clipOf("Hat.wav", 0.5);
    region(clip, 0.0, 5.0, "Hat open");
    Ref<PPoolInformer> informer(new PPoolInformer(pool));
    auto* shows = open<ShowsPool>(URect(40, 40, 400, 300), "Pool");
    shows->pool = pool;
    // The button is created only when the pool has a window at the time the panel is built, so
    // this has to hold before createOptionsView is called.
    ASSERT_EQ(pool->findWindow(), shows);

    PMediaFinder finder(pool);
    auto* filter = static_cast<PAudioClipFilter*>(finder.getFilter(0));
    Ref<UView> panel(filter->createOptionsView());
    UTextButton* select = nullptr;
    std::vector<UView*> children;
    panel->getChildren(children);
    for (UView* child : children)
        if (child->isA("UTextButton"))
            select = static_cast<UTextButton*>(child);
    ASSERT_NE(select, nullptr);
    EXPECT_STREQ(select->getName().text(), "Select in Pool");
    // m2 + 10 by m1, its right edge the inset panel's, its bottom the last row's.
    EXPECT_EQ(select->getFrame(), URect(407 - 90, 112 - 24, 407, 112));
    EXPECT_EQ(select->getValue()->getTag(), F::kSelectInPoolTag);

    // No results: nothing is selected.
    select->getValue()->changeValue(1);
    // The hook notes the window's name even for an empty selection, so an empty vector proves that
    // it was not called at all.
    EXPECT_TRUE(gSelected.empty());
    // Back to 0, so that setting it to 1 below is a change again and counts as a new click.
    select->getValue()->setValue(0);
    filter->getNameValue()->setText("hat");
    freeze(*filter, F::kName);
    finder.search(filter);
    // Ends the frozen state of the search, as the window does, before the button is used. The
    // results stay in the finder.
    filter->applyOptions(panel.get(), true);
    select->getValue()->changeValue(1);
    EXPECT_EQ(gSelected, (std::vector<std::string>{"Pool", "Hat / Hat open", "Hat"}));
    // Without the pool window the button does nothing.
    gSelected.clear();
    // The button is still in the panel, although it was created while a pool window existed. The
    // click therefore has to look for the window afresh and cope with finding none.
    shows->pool = nullptr;
    select->getValue()->setValue(0);
    select->getValue()->changeValue(1);
    EXPECT_TRUE(gSelected.empty());
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Records the texts and bitmaps a cell draws.
class RecordingPort : public UDrawPort {
public:
    struct Text {
        std::string text;
        URect rect;
        int32_t flags;
    };
    void drawTextInRect(const char* text, const URect& rect, int32_t flags, int32_t) override
    {
        // The rectangle is kept with the text, so a test can check the insets as well as the
        // words. The last argument is not recorded.
        texts.push_back({text, rect, flags});
    }
    void drawBitmapAt(UBitmap* bitmap, const UPoint& at, int32_t mode) override
    {
        bitmaps.push_back({bitmap, at, mode});
    }
    struct Bitmap {
        UBitmap* bitmap;
        UPoint at;
        int32_t mode;
    };
    // Both lists grow in drawing order until a test clears them, so an index counts from the last
    // clear and not from the last cell.
    std::vector<Text> texts;
    std::vector<Bitmap> bitmaps;
};

TEST_F(MediaFinderTest, RowsShowNameIconInfoAndPathOfItemsAndRegions)
{
    auto* skin = new UIDescription;
    UIDescription::setCurrent(skin);
    // The size enters the numbers expected below: its width of 12 moves the text, and half its
    // height of 6 centres it.
    auto* regionIcon = new UBitmap(UPoint(12, 6));
    // Registered under the key by which the finder looks for its region icon, and before a cell is
    // drawn.
    skin->addBitmap(PMediaFinder::kRegionIcon, regionIcon);
    regionIcon->release(); // the skin keeps it
    PAudioClip* clip = clipOf("Take 7.wav", 1.0, 2);
    region(clip, 0.0, 10.0, "Verse");
    // An item without a file of its own.
    Ref<PMediaDescriptor> loose(new PMediaDescriptor);
    loose->setName("Loose");
    auto* finder = new PMediaFinder(pool);
    UFinderWindow* window = finder->openWindow("Find media", PMediaFinder::kWindowFlags);
    finder->release();
    auto* filter = static_cast<PAudioClipFilter*>(finder->getFilter(0));
    filter->getNameValue()->setText("");
    filter->getCheckBox(0)->getValue()->changeValue(1);
    window->getFinderView()->pressStart();
    // Added after the search, so it comes last: row 0 is the region, row 1 its clip and row 2 this
    // item.
    finder->addResult(loose.get());
    ASSERT_EQ(finder->countResults(), 3);
    UMatrixDef* def = window->getFinderView()->getTable()->getMatrixDef();
    CmStr info, path;
    // Taken from the clip itself, so the test checks that the cells show the clip's texts without
    // fixing their wording.
    clip->getInfoText(info);
    clip->getFile(0)->getFullPath(path);

    RecordingPort port;
    // The cells stand side by side with the column widths 150, 150 and 300, in a row 16 high that
    // starts at 20.
    const URect name(0, 20, 150, 36), infoCell(150, 20, 300, 36), pathCell(300, 20, 600, 36);
    // The region row: its icon centred in the row, the text 3 pixels beyond it.
    EXPECT_TRUE(def->drawCell(&port, name, 0, 0));
    ASSERT_EQ(port.bitmaps.size(), 1u);
    EXPECT_EQ(port.bitmaps[0].bitmap, regionIcon);
    // The middle of the row is 20 + 8 = 28, and half the icon's height above it gives 25. The 3 on
    // the left is the inset of the cell.
    EXPECT_EQ(port.bitmaps[0].at, UPoint(3, 20 + 8 - 3));
    EXPECT_EQ(port.bitmaps[0].mode, 3);
    ASSERT_EQ(port.texts.size(), 1u);
    EXPECT_EQ(port.texts[0].text, "Take 7 / Verse");
    // The text starts at 18: inset 3, icon 12, gap 3. On the right the inset of 3 leaves 147 of
    // the cell's 150.
    EXPECT_EQ(port.texts[0].rect, URect(3 + 12 + 3, 20, 147, 36));
    EXPECT_EQ(port.texts[0].flags, 1);
    // Its info and path are its clip's.
    EXPECT_TRUE(def->drawCell(&port, infoCell, 1, 0));
    EXPECT_TRUE(def->drawCell(&port, pathCell, 2, 0));
    // Nothing was cleared since the name cell, so index 0 is still the name, 1 the info and 2 the
    // path.
    ASSERT_EQ(port.texts.size(), 3u);
    EXPECT_EQ(port.texts[1].text, info.text());
    EXPECT_EQ(port.texts[1].rect, URect(153, 20, 297, 36));
    EXPECT_EQ(port.texts[2].text, path.text());
    EXPECT_EQ(port.texts[2].rect, URect(303, 20, 597, 36));
    // The clip row: no icon of its own, its name at the cell's left.
    port.texts.clear();
    port.bitmaps.clear();
    EXPECT_TRUE(def->drawCell(&port, name, 0, 1));
    EXPECT_TRUE(port.bitmaps.empty());
    ASSERT_EQ(port.texts.size(), 1u);
    EXPECT_EQ(port.texts[0].text, "Take 7");
    EXPECT_EQ(port.texts[0].rect, URect(3, 20, 147, 36));
    // The item without a file: an empty path cell, still drawn.
    port.texts.clear();
    // True although no text is drawn: the result tells whether the cell exists, not whether it has
    // content.
    EXPECT_TRUE(def->drawCell(&port, pathCell, 2, 2));
    EXPECT_TRUE(port.texts.empty());
    // Columns outside 0 to 2 and rows without a result are left undrawn.
    for (int32_t column : {-1, 3})
        EXPECT_FALSE(def->drawCell(&port, name, column, 0)) << column;
    // Three results fill rows 0 to 2, so 3 is the first row beyond them.
    EXPECT_FALSE(def->drawCell(&port, name, 0, 3));
    EXPECT_FALSE(def->drawCell(&port, name, 0, -1));
    window->close();
    // The window is closed first, as its table draws with the skin. The current skin is then unset
    // before the last reference goes, so that no pointer to a deleted skin is left behind.
    UIDescription::setCurrent(nullptr);
    skin->release();
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(MediaFinderTest, StoredCriteriaOutsideTheirRangesComeBackWithin)
{
    // Here true creates the section, which SetUp has removed, so values can be written that the
    // controls themselves would not accept.
    FDefaults* section = FDefaultPool::getSection(F::kSection, F::kSectionVersion, true);
    ASSERT_NE(section, nullptr);
    struct Case {
        const char* key;
        int32_t stored, read;
    };
    // Too high a value comes back as the last valid one and too low a value as the first: channels
    // 17 as 16 and 0 as 1. The lowest 32-bit number is written as a subtraction because 2147483648
    // does not fit an int as a literal.
    const Case cases[] = {{"Size Units", 4, F::kBytes},  {"Size Units", -1, F::kSeconds}, {"Size Mode", 3, F::kBetween},
                          {"Bit Size", 4, 3},            {"Bit Size", -2147483647 - 1, 0}, {"Channels", 17, 16},
                          {"Channels", 0, 1},            {"Size", -1, 0},                 {"Size High", -5, 0}};
    for (const Case& c : cases) {
        // Written before the filter is made, since the constructor does the reading. When the
        // filter goes, it stores the corrected value, so one case's bad entry does not last into
        // the next.
        section->setInt(c.key, c.stored);
        PAudioClipFilter filter;
        const std::string key = c.key;
        // Picks the control that belongs to the key; the final branch serves "Size High", so a new
        // key needs a branch of its own.
        const int32_t read = key == "Size Units" ? filter.getSizeUnitsValue()->getValue()
                             : key == "Size Mode" ? filter.getSizeModeValue()->getValue()
                             : key == "Bit Size"  ? filter.getBitSizeValue()->getValue()
                             : key == "Channels"  ? filter.getChannelsValue()->getValue()
                             : key == "Size"      ? filter.getSizeValue()->getValue()
                                                  : filter.getSizeHighValue()->getValue();
        EXPECT_EQ(read, c.read) << c.key << " " << c.stored;
    }
}

}} // namespace
} // namespace lumetra
