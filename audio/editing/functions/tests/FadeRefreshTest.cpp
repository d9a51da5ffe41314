// The fades and crossfades rendered again after a clip's audio changed: which ones a changed
// frame range reaches (touching a fade's first or last frame counts, one frame away does
// not), both sides of a crossfade, what happens without a context (marked and queued), that
// stale fades are made again whatever changed, that nothing happens without a changed range
// on the node, and that audio parts are followed into their nodes.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioPartEvent.h"
#include "audio/editing/functions/MAudioFadeRefresh.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "persistence/files/tests/TempFolder.h"
#include "project/tracks/audio/tests/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

constexpr double kRate = 44100.0;

// What the render jobs were asked for: "in", "out" or "cross", with the event.
struct Render {
    std::string what;
    const MFadeTarget* event;
    bool operator==(const Render& other) const { return what == other.what && event == other.event; }
};
std::vector<Render> gRendered;

MFadeJob* recordFade(MFade& fade, MFadeTarget& event)
{
    auto* audio = dynamic_cast<MAudioEvent*>(&event);
    gRendered.push_back({audio && &fade == static_cast<MFade*>(audio->getFadeIn()) ? "in" : "out", &event});
    return nullptr;
}

MFadeJob* recordCrossfade(MCrossFade&, const MContext&, MFadeTarget& left)
{
    gRendered.push_back({"cross", &left});
    return nullptr;
}

class FadeRefreshTest : public AudioFixture {
protected:
    void SetUp() override
    {
        AudioFixture::SetUp();
        root->setSampleRate(float(kRate));
        clip = floatClip(folder.path() + "/Take.wav", 1, kRate, std::vector<float>(size_t(20 * kRate), 0.25f));
        clip->setRoot(root);
        MFade::setUpdaterFactory(&recordFade);
        MCrossFade::setUpdaterFactory(&recordCrossfade);
        // A: 0-2 s with half-second fades; B (3-5 s, 5 s into the clip) crossfades into C
        // (4.5-6.5 s, 10 s into it) over half a second.
        a = place(makeEvent(clip, 0.0, 0.0, 2 * kRate));
        a->setFadeInLength(0.5 * kRate);
        a->setFadeOutLength(0.5 * kRate);
        b = place(makeEvent(clip, 3.0, 5 * kRate, 2 * kRate));
        c = place(makeEvent(clip, 4.5, 10 * kRate, 2 * kRate));
        auto* crossfade = new MCrossFade(c);
        EXPECT_TRUE(b->setCrossFade(crossfade));
        crossfade->release();
        // Everything rendered once, so that only what is marked renders again.
        const MContext at = frame();
        for (MAudioEvent* event : {a, b, c}) {
            event->invalidateFadeIn();
            event->invalidateFadeOut();
            event->invalidateCrossFade();
            event->renderFades(&at);
        }
        gRendered.clear();
    }
    void TearDown() override
    {
        MFade::setUpdaterFactory(nullptr);
        MCrossFade::setUpdaterFactory(nullptr);
        gRendered.clear();
        clip->release();
        AudioFixture::TearDown();
    }
    // The clip's audio changed over count frames from first, and the track's node with it.
    void change(int64_t first, int64_t count)
    {
        clip->didChange();
        node->didChange();
        ASSERT_TRUE(clip->audioChanged(first, count));
        node->extendChangedRange(0.0, 10.0, true);
    }

    lumetra::testing::TempFolder folder;
    PAudioClip* clip = nullptr;
    MAudioEvent* a = nullptr;
    MAudioEvent* b = nullptr;
    MAudioEvent* c = nullptr;
};

// Changed ranges at each edge of A's fades and of B's crossfade into C, met and missed by one
// frame, in the track's context: what reaches a fade renders it again, nothing else does.
TEST_F(FadeRefreshTest, AChangedRangeRendersWhatItReaches)
{
    const int64_t fadeIn = int64_t(0.5 * kRate);       // A's fade-in: frames 0 to 22050
    const int64_t fadeOutStart = int64_t(1.5 * kRate); // A's fade-out: 66150 to 88200
    const int64_t crossInB = int64_t(6.5 * kRate);     // the crossfade in B's frames from here
    const int64_t crossInCEnd = int64_t(10.5 * kRate); // and in C's frames up to here
    struct Row {
        const char* what;
        int64_t first, count;
        std::vector<Render> rendered;
    };
    const std::vector<Row> rows = {
        {"inside the fade-in", 100, 10, {{"in", a}}},
        {"from the fade-in's last frame", fadeIn, 10, {{"in", a}}},
        {"one frame after the fade-in", fadeIn + 1, 10, {}},
        {"up to the fade-out's first frame", fadeOutStart - 10, 10, {{"out", a}}},
        {"up to one frame before it", fadeOutStart - 11, 10, {}},
        {"over both fades", 0, int64_t(2 * kRate), {{"in", a}, {"out", a}}},
        {"up to the crossfade's start in B", crossInB - 50, 50, {{"cross", b}}},
        {"up to one frame before it", crossInB - 51, 50, {}},
        {"inside the crossfade in C", int64_t(10.2 * kRate), 10, {{"cross", b}}},
        {"from the crossfade's end in C", crossInCEnd, 10, {{"cross", b}}},
        {"one frame after it", crossInCEnd + 1, 10, {}},
    };
    const MContext at = frame();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        change(row.first, row.count);
        gRendered.clear();
        refreshFadesAfterAudioChange(node, &at);
        EXPECT_EQ(gRendered, row.rendered);
        EXPECT_FALSE(a->getFadeIn()->isDirty());
        EXPECT_FALSE(a->getFadeOut()->isDirty());
        EXPECT_FALSE(b->getCrossFade()->isDirty()) << "rendered in the context";
    }
}

// Without a context a changed crossfade is marked and queued, not rendered here; the fades
// of the event render as they do with one.
TEST_F(FadeRefreshTest, WithoutAContextACrossfadeIsMarkedAndQueued)
{
    change(int64_t(10.2 * kRate), 10);
    refreshFadesAfterAudioChange(node, nullptr);
    EXPECT_TRUE(gRendered.empty());
    EXPECT_TRUE(b->getCrossFade()->isDirty());

    change(100, 10);
    gRendered.clear();
    refreshFadesAfterAudioChange(node, nullptr);
    EXPECT_EQ(gRendered, (std::vector<Render>{{"in", a}}));
}

// A stale fade renders again though the clip did not change; without a changed range on the
// node nothing happens at all.
TEST_F(FadeRefreshTest, StaleFadesRenderOnlyWhenTheNodeChanged)
{
    clip->didChange();
    node->didChange();
    a->invalidateFadeOut();
    const MContext at = frame();
    refreshFadesAfterAudioChange(node, &at);
    EXPECT_TRUE(gRendered.empty()) << "no changed range on the node";
    EXPECT_TRUE(a->getFadeOut()->isDirty());

    node->extendChangedRange(0.0, 1.0, true);
    refreshFadesAfterAudioChange(node, &at);
    EXPECT_EQ(gRendered, (std::vector<Render>{{"out", a}}));
}

// An audio part's events are refreshed through the part's own context.
TEST_F(FadeRefreshTest, AudioPartsAreFollowedIntoTheirNodes)
{
    auto* part = new MAudioPartEvent("Part", TTimeDomain(kDomainSeconds));
    part->setStart(20.0);
    part->setLength(10.0);
    ASSERT_TRUE(node->addEvent(part));
    MDataNode* inner = part->getNode();
    ASSERT_NE(inner, nullptr);
    MAudioEvent* d = makeEvent(clip, 1.0, 0.0, 2 * kRate);
    d->setFadeInLength(0.5 * kRate);
    ASSERT_TRUE(inner->addEvent(d));
    const MContext at = frame();
    const MContext partContext(at, part);
    d->renderFades(&partContext);
    gRendered.clear();

    change(100, 10);
    inner->extendChangedRange(0.0, 5.0, true);
    refreshFadesAfterAudioChange(node, &at);
    EXPECT_NE(std::find(gRendered.begin(), gRendered.end(), Render{"in", d}), gRendered.end());
    EXPECT_NE(std::find(gRendered.begin(), gRendered.end(), Render{"in", a}), gRendered.end());
}

}} // namespace
} // namespace lumetra::test
