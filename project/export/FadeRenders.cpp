/*
 * Lists the fades that lack an up-to-date rendered file and waits for the renders still under way.
 * The wait polls the live job count and the crossfade checker, and on each pass hands both
 * singletons their idle message so that finished work is taken in. The search walks the tracks and
 * descends into audio parts.
 */
#include "project/export/FadeRenders.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "foundation/messaging/FMessage.h"
#include "model/MContext.h"
#include "model/MControllerHooks.h"
#include "model/MDataNode.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "project/document/PAddTracks.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace lumetra {

namespace {

// A render job that ends no later than this after the one before it; a render that takes
// longer is taken for one that will not end.
constexpr auto kRenderPatience = std::chrono::seconds(60);

// Recurses into parts with a context nested in `frame`, while the track number passes down
// unchanged: an event inside a part reports the track that holds the part.
void collect(const MContext& frame, int32_t track, const std::function<bool(const PMediaDescriptor*)>& missing,
             std::vector<UnrenderedFade>& unrendered)
{
    MDataNode* node = frame.getNode();
    for (int32_t e = 0; node && e < node->getEventCount(); ++e) {
        MEvent* event = node->getEvent(e);
        if (!event)
            continue;
        if (event->isA("MAudioPartEvent") && event->getNode()) {
            collect(MContext(frame, event), track, missing, unrendered);
            continue;
        }
        auto* audio = dynamic_cast<MAudioEvent*>(event);
        // False for a null event (the cast above gives null for other event kinds), a missing clip
        // or an absent file; an empty `missing` function rules nothing out.
        const auto plays = [&](const MAudioEvent* of) {
            PAudioClip* clip = of ? of->getClip() : nullptr;
            return clip && clip->getFileStatus() == PMediaDescriptor::kStatusPresent && !(missing && missing(clip));
        };
        if (!plays(audio))
            continue;
        const auto due = [](const MFade* fade) { return fade && fade->getLength() >= MFade::kMinimumRenderLength; };
        // A dirty fade counts as unrendered even when it has a clip.
        if (due(audio->getFadeIn()) && (!audio->getFadeInClip() || audio->getFadeIn()->isDirty()))
            unrendered.push_back({"fade-in", audio, track});
        if (due(audio->getFadeOut()) && (!audio->getFadeOutClip() || audio->getFadeOut()->isDirty()))
            unrendered.push_back({"fade-out", audio, track});
        // A crossfade needs both sides to play; the length is taken in this context, and zero
        // means there is nothing to render.
        if (audio->getCrossFade() && plays(audio->getCrossFadeNext()) && audio->getCrossFadeLength(frame) > 0.0 &&
            (!audio->getCrossFadeClip() || audio->getCrossFade()->isDirty()))
            unrendered.push_back({"crossfade", audio, track});
    }
}

} // namespace

bool fadeRendersUnderWay()
{
    return MFadeJob::liveCount().load(std::memory_order_acquire) > 0 ||
           MCrossFadeUpdateChecker::instance().getRootCount() > 0;
}

void serveFadeCompletions()
{
    FMessage fades(static_cast<uint32_t>(MFadeModifier::kIdleMessage));
    MFadeModifier::instance().handleMessage(&fades);
    FMessage crossfades(static_cast<uint32_t>(MCrossFadeUpdateChecker::kIdleMessage));
    MCrossFadeUpdateChecker::instance().handleMessage(&crossfades);
}

FadeWait waitForFadeRenders(const std::function<bool(double done)>& keepWaiting)
{
    using Clock = std::chrono::steady_clock;
    // At least 1, because a crossfade check can wait with no job alive and the share below divides
    // by this.
    const int32_t total = std::max(MFadeJob::liveCount().load(std::memory_order_acquire), 1);
    int32_t left = total;
    Clock::time_point lastProgress = Clock::now();
    while (fadeRendersUnderWay()) {
        // With 4 jobs at the start and 1 left the share is 1 - 1/4 = 0.75. Jobs started during the
        // wait can lift `left` above `total`; the min then holds the share at 0.
        if (keepWaiting && !keepWaiting(1.0 - double(std::min(left, total)) / double(total)))
            return FadeWait::stopped;
        const int32_t before = MFadeModifier::instance().getQueuedCount();
        serveFadeCompletions();
        // Without a window the idle receivers that may start renders are served here too.
        MControllerIdleHook::instance().serveHeadlessPass();
        const int32_t now = MFadeJob::liveCount().load(std::memory_order_acquire);
        if (now < left)
            lastProgress = Clock::now();
        // Taken on a rise too, so that a later drop is measured against the higher count.
        left = now;
        if (Clock::now() - lastProgress > kRenderPatience)
            return FadeWait::stalled;
        // Nothing was ready to complete: the worker is still rendering.
        if (before == 0 || MFadeModifier::instance().getQueuedCount() >= before)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return FadeWait::done;
}

std::vector<UnrenderedFade> unrenderedFades(MRoot* root, const std::function<bool(const PMediaDescriptor*)>& missing)
{
    std::vector<UnrenderedFade> unrendered;
    if (!root)
        return unrendered;
    MContext top(root);
    int32_t number = 0;
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        // Counted before the filter, so folders take a number: audio, folder, audio gives 1 and 3.
        ++number;
        if (!track->isFolder() && track->getNode())
            collect(MContext(top, track), number, missing, unrendered);
    }
    return unrendered;
}

} // namespace lumetra
