/*
 * Keeps a video event's hold on its clip and computes how far its edges and offset may move. The
 * clip's length comes from its frame count and frame rate, while start, length and offset are
 * converted to global time through the context before the limits are formed.
 */
#include "audio/clips/video/MVideoEvent.h"

#include "audio/clips/video/PVideoClip.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

namespace {

// frames at the clip's frame rate, in seconds.
double framesToSeconds(const PVideoClip* clip, double frames)
{
    const double rate = clip ? clip->getFrameRate() : 0.0;
    // Written as a negated comparison so that a NaN rate is turned away together with zero and
    // negative ones.
    if (!(rate > 0.0))
        return 0.0;
    // The frame rate takes the place of a sample rate: 50 frames at 25 per second give 2 seconds.
    return TTime(kDomainSamples, rate, frames).convertInto(gSecondsDomain);
}

} // namespace

MVideoEvent::MVideoEvent() { setMutable(false); }

MVideoEvent::MVideoEvent(const MVideoEvent& other)
    : MEvent(), start_(other.start_), length_(other.length_), offset_(other.offset_)
{
    setMutable(false);
    // Goes through setNode instead of copying the pointer, so that the copy takes its own hold on
    // the clip.
    setNode(other.clip_);
}

MVideoEvent::~MVideoEvent() { setNode(nullptr); }

MDataNode* MVideoEvent::getNode() const { return clip_; }

bool MVideoEvent::setNode(MDataNode* node)
{
    if (node && !node->isA("PVideoClip"))
        return false;
    // The exchange works on a plain node pointer, so the result is cast back; the class check
    // above makes that cast valid.
    MDataNode* held = clip_;
    const bool done = exchangeNode(held, node);
    clip_ = static_cast<PVideoClip*>(held);
    return done;
}

bool MVideoEvent::handleMessage(FMessage* message) { return clip_ && clip_->handleMessage(message); }

double MVideoEvent::getClipLength() const
{
    return clip_ ? framesToSeconds(clip_, double(clip_->getFrameCount())) : 0.0;
}

bool MVideoEvent::getSizeLimits(const MContext& context, int32_t flag, double& earliestStart, double& latestStart,
                                double& earliestEnd, double& latestEnd)
{
    const double clipLength = getClipLength();
    const double start = context.eventStartToGlobal(this);
    const double end = context.eventEndToGlobal(this);
    const double length = context.eventLengthToGlobal(this);
    const double offset = context.eventOffsetToGlobal(this);
    const double contentStart = start - offset;
    latestStart = end;
    // The end stays at least one frame after the start.
    earliestEnd = start + framesToSeconds(clip_, 1.0);
    if (flag) {
        earliestStart = contentStart;
        latestEnd = contentStart + clipLength;
    } else {
        // With a clip of 10, start 20, length 3 and offset 2, the 5 seconds of clip after the
        // event let the start go back to 15, and the offset lets the end reach 25. With the flag
        // set the limits are 18 and 28.
        earliestStart = start - (clipLength - offset - length);
        latestEnd = end + offset;
    }
    return true;
}

bool MVideoEvent::getValueLimits(const MContext& context, double& minimum, double& maximum)
{
    minimum = 0.0;
    maximum = getClipLength() - context.eventLengthToGlobal(this);
    return true;
}

void registerVideoEventClasses()
{
    registerClass<MVideoEvent>(MEvent::classRecord(), &createDefaultInstance<MVideoEvent>);
}

} // namespace lumetra
