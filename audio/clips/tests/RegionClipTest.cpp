/*
 * Exercises region clips, which take their start, length and origin either from a marker in an
 * audio clip or from plain numbers. The fixture's helpers build the audio files and clips, and the
 * tests then look at equality, cloning, moved markers and what a copied range leaves on the
 * clipboard. The last test covers the filter that turns file paths into clips and its place in the
 * application's converter. Clipboard and converter are shared by the tests, so a test must not
 * leave items behind.
 */
#include "audio/clips/PAudioClip.h"
#include "audio/clips/PPathToAudioFileFilter.h"
#include "audio/clips/PRegionClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/misc/UConverter.h"
#include "foundation/text/CmString.h"

#include "audio/clips/tests/ClipTestSupport.h"

#include <gtest/gtest.h>

namespace lumetra::test {

class RegionClipTest : public ClipFixture {
protected:
    // An item left over would shift the item counts of a later test, and a region clip among them
    // would keep its audio clip referenced.
    void TearDown() override { UClipboard::getClipboard().removeAllItems(); }
};

TEST_F(RegionClipTest, ARegionClipFollowsItsMarkerAndItsOrigin)
{
    AudioShape shape;
    shape.samples = std::vector<int16_t>(100000, 5);
    Ref<PAudioClip> clip(clipOver(path("r.wav"), shape));
    clip->setOriginTime(10.0);
    auto* marker = new MRegionMarker(44100.0, 2000.7, "Verse");
    addEventTo(clip.get(), marker);
    Ref<PRegionClip> region(new PRegionClip(clip.get(), marker));
    EXPECT_EQ(region->getStart(), 44100);
    EXPECT_EQ(region->getLength(), 2000) << "truncated";
    // 44100 frames last one second here, so 10.0 + 44100 / 44100 gives 11.0.
    EXPECT_DOUBLE_EQ(region->getOriginTime(), 11.0) << "the clip's origin plus the region's start";
    {
        MAccessor* writer = clip->createAccessor(MAccessor::kWrite);
        // The region clip was built before this move, so it passes only if start and origin are
        // worked out from the marker at each call: 10.0 + 22050 / 44100 is 10.5.
        static_cast<MAudioClipAccessor*>(writer)->moveEvent(marker, 22050.0);
        writer->release();
    }
    EXPECT_EQ(region->getStart(), 22050) << "a moved marker";
    EXPECT_DOUBLE_EQ(region->getOriginTime(), 10.5);
    marker->setOriginTime(3.0);
    EXPECT_DOUBLE_EQ(region->getOriginTime(), 3.0) << "the region's own origin";
    marker->setOriginTime(0.0);
    EXPECT_DOUBLE_EQ(region->getOriginTime(), 0.0) << "0.0 is an origin of its own";

    // Without region the numbers count, and the start says nothing about the origin.
    Ref<PRegionClip> numbers(new PRegionClip(clip.get(), nullptr, 22050, 2000));
    // Adding the start here as well would give 10.5.
    EXPECT_DOUBLE_EQ(numbers->getOriginTime(), 10.0);
    EXPECT_DOUBLE_EQ(Ref<PRegionClip>(new PRegionClip)->getOriginTime(), 0.0);

    // A clone points to the same clip and the same marker; neither is duplicated.
    Ref<PRegionClip> copy(static_cast<PRegionClip*>(region->clone()));
    EXPECT_EQ(copy->getClip(), clip.get());
    EXPECT_EQ(copy->getRegion(), marker);
}

TEST_F(RegionClipTest, EqualityWithAndWithoutRegion)
{
    Ref<PAudioClip> clip(clipOver(path("e.wav")));
    Ref<PAudioClip> other(clipOver(path("o.wav")));
    auto* marker = new MRegionMarker(10.0, 50.0);
    addEventTo(clip.get(), marker);
    // Same frames as the first marker but a different object, so two clips that both have a region
    // are told apart by marker identity, not by numbers.
    auto* twin = new MRegionMarker(10.0, 50.0);
    addEventTo(clip.get(), twin);
    Ref<PRegionClip> byMarker(new PRegionClip(clip.get(), marker));
    struct Case {
        const char* what;
        PRegionClip* other;
        bool equal;
    };
    Ref<PRegionClip> sameNumbers(new PRegionClip(clip.get(), nullptr, 10, 50));
    Ref<PRegionClip> longer(new PRegionClip(clip.get(), nullptr, 10, 51));
    Ref<PRegionClip> later(new PRegionClip(clip.get(), nullptr, 11, 50));
    Ref<PRegionClip> otherClip(new PRegionClip(other.get(), nullptr, 10, 50));
    Ref<PRegionClip> twinMarker(new PRegionClip(clip.get(), twin));
    const Case cases[] = {
        {"numbers equal to the region", sameNumbers.get(), true},
        {"one frame longer", longer.get(), false},
        {"one frame later", later.get(), false},
        {"another clip", otherClip.get(), false},
        {"another region with the same frames", twinMarker.get(), false},
        {"itself", byMarker.get(), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byMarker->isEqual(c.other), c.equal) << c.what;
        // Asked in both directions, because the side with a marker and the side with only numbers
        // must agree.
        EXPECT_EQ(c.other->isEqual(byMarker.get()), c.equal) << c.what;
    }
    Ref<CmString> text(new CmString("x"));
    EXPECT_FALSE(byMarker->isEqual(text.get()));
}

TEST_F(RegionClipTest, CopyingARangePutsARegionClipAndItsAudioOnTheClipboard)
{
    AudioShape shape;
    shape.samples = std::vector<int16_t>(1000, 7);
    Ref<PAudioClip> clip(clipOver(path("c.wav"), shape));
    UClipboard& clipboard = UClipboard::getClipboard();
    Ref<CmString> held(new CmString("before"));
    clipboard.addItem(held.get());
    EXPECT_FALSE(clip->copyRangeToClipboard(100, 0));
    EXPECT_FALSE(clip->copyRangeToClipboard(100, -1));
    ASSERT_EQ(clipboard.getItemCount(), 1) << "a count of 0 leaves the clipboard as it was";
    // Taken before the copy, so the later comparison shows only what the clipboard adds.
    const int32_t references = clip->getRetainCount();
    ASSERT_TRUE(clip->copyRangeToClipboard(100, 1));
    // The copy replaces the old contents: with "before" still there the count would be 3.
    ASSERT_EQ(clipboard.getItemCount(), 2);
    auto* region = dynamic_cast<PRegionClip*>(clipboard.getItemAs(0, "PRegionClip"));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getClip(), clip.get());
    EXPECT_EQ(region->getStart(), 100);
    EXPECT_EQ(region->getLength(), 1);
    EXPECT_EQ(clip->getRetainCount(), references + 1) << "the region clip's own reference";
    auto* audio = dynamic_cast<AudioCluster*>(clipboard.getItemAs(1, "AudioCluster"));
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->isDetached());
    EXPECT_EQ(audio->getLength(), 1);
    // One item of the named class is enough to clear everything, the region clip included. The
    // plain pointers region and audio must not be used after this.
    EXPECT_TRUE(clipboard.removeAllIfHolding("AudioCluster"));
    EXPECT_EQ(clipboard.getItemCount(), 0);
    EXPECT_EQ(clip->getRetainCount(), references);
}

TEST_F(RegionClipTest, ThePathFilterTurnsAudioFilePathsIntoClips)
{
    writeAudio(path("take.wav"), {});
    folder.touch("notes.txt");
    Ref<PPathToAudioFileFilter> filter(new PPathToAudioFileFilter);
    EXPECT_STREQ(filter->getSourceClass(), "FNPath");
    EXPECT_STREQ(filter->getTargetClass(), "PAudioClip");
    Ref<FNPath> text(nativePath(path("notes.txt")));
    Ref<FNPath> wave(nativePath(path("take.wav")));
    // Has the text of a valid file name but the wrong class, so the class of the object must be
    // checked as well.
    Ref<CmString> other(new CmString("take.wav"));
    EXPECT_FALSE(filter->accepts(text.get()));
    EXPECT_FALSE(filter->accepts(other.get()));
    EXPECT_FALSE(filter->accepts(nullptr));
    ASSERT_TRUE(filter->accepts(wave.get()));
    // The conversion refuses by itself and answers null, even when accepts was not asked first.
    EXPECT_EQ(filter->convert(other.get()), nullptr);
    Ref<CmObject> made(filter->convert(wave.get()));
    auto* clip = dynamic_cast<PAudioClip*>(made.get());
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->getFile(0)->getName(), "take.wav");
    EXPECT_EQ(clip->getLength(), 100);

    // The start-up hook gave the application's converter one such filter.
    int32_t found = 0;
    // Counts over all filters instead of stopping at the first match, so a filter registered twice
    // fails too.
    for (int32_t i = 0; i < UConverter::getConverter().getFilterCount(); ++i)
        found += UConverter::getConverter().getFilter(i)->isA("PPathToAudioFileFilter") ? 1 : 0;
    EXPECT_EQ(found, 1);
}

} // namespace lumetra::test
