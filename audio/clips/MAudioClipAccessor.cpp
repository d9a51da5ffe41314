// The clip's event accessor, its markers (the loop pair that follows the file's first
// loop, and the sync point), and the searches for a zero crossing or a quiet point.

#include "audio/clips/PAudioClip.h"

#include "audio/clips/PEventActionFilter.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/AudioFile.h"
#include "audio/images/AudioImage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "model/MMarkerEvent.h"
#include "model/MRoot.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace lumetra {

// --- The accessor --------------------------------------------------------------------------

MAudioClipAccessor::MAudioClipAccessor(PAudioClip* clip, int32_t mode, MEventFilter* filter)
    : MListAccessor(clip, mode)
{
    if (clip)
        clip->setMediaFlags(PAudioClip::kAccessorOpen, true);
    if (filter)
        setFilter(filter);
}

MAudioClipAccessor::MAudioClipAccessor(const MAudioClipAccessor& other) : MListAccessor(other)
{
    if (PAudioClip* clip = getClip())
        clip->setMediaFlags(PAudioClip::kAccessorOpen, true);
}

MAudioClipAccessor::~MAudioClipAccessor()
{
    if (PAudioClip* clip = getClip()) {
        clip->setMediaFlags(PAudioClip::kAccessorOpen, false);
        if (getMode() > 0 && markersChanged_)
            clip->writeLoopMarkers();
    }
}

PAudioClip* MAudioClipAccessor::getClip() const { return static_cast<PAudioClip*>(getNode()); }

MMarkerEvent* MAudioClipAccessor::findMarker(int32_t id) const
{
    PAudioClip* clip = getClip();
    if (!clip)
        return nullptr;
    for (MEvent* event = clip->getEventList().firstEvent(); event; event = event->nextEvent())
        if (event->isA("MMarkerEvent") && static_cast<MMarkerEvent*>(event)->getID() == id)
            return static_cast<MMarkerEvent*>(event);
    return nullptr;
}

void MAudioClipAccessor::noteEvent(const MEvent* event)
{
    if (event && event->isA("MMarkerEvent"))
        markersChanged_ = true;
}

bool MAudioClipAccessor::insert(MEvent* event)
{
    noteEvent(event);
    return MListAccessor::insert(event);
}

bool MAudioClipAccessor::insertAfter(MEvent* at, MEvent* event)
{
    noteEvent(event);
    return MListAccessor::insertAfter(at, event);
}

bool MAudioClipAccessor::remove(MEvent* event)
{
    noteEvent(event);
    return MListAccessor::remove(event);
}

bool MAudioClipAccessor::moveEvent(MEvent* event, double frame)
{
    if (!event)
        return false;
    if (event->getStart() == frame)
        return true;
    if (!remove(event))
        return false;
    event->setStart(frame);
    return insert(event);
}

MAccessor* PAudioClip::createAccessor(int32_t mode) { return new MAudioClipAccessor(this, mode, nullptr); }

// --- Markers -------------------------------------------------------------------------------

int64_t PAudioClip::getMarkerPosition(int32_t id)
{
    MAudioClipAccessor accessor(this, kRead);
    if (MMarkerEvent* marker = accessor.findMarker(id))
        return int64_t(marker->getStart());
    return id == kLoopRight ? getLength() : 0;
}

void PAudioClip::setMarkerPosition(int32_t id, int64_t frame)
{
    auto* accessor = new MAudioClipAccessor(this, kWrite);
    if (MMarkerEvent* marker = accessor->findMarker(id)) {
        if (marker->getStart() != double(frame))
            accessor->moveEvent(marker, double(frame));
    } else {
        auto* created = new MMarkerEvent;
        created->setID(id);
        created->setStart(double(frame));
        created->setRemovable(false);
        if (id == kLoopLeft)
            created->setName("Loop Left");
        else if (id == kLoopRight)
            created->setName("Loop Right");
        else if (id == kSyncPoint)
            extendChangedRange(0.0, double(frame), false);
        accessor->insert(created);
    }
    accessor->release();
}

void PAudioClip::reloadMarkers()
{
    GActionProcessorBase* processor = nullptr;
    if (MRoot* root = getRoot())
        processor = root->getActionProcessor();
    if (!processor)
        processor = GApplicationHooks::get().getGlobalActionProcessor();
    // A plain list accessor: taking the events out must not write a loop into the file.
    auto* accessor = new MListAccessor(this, kUnlocked);
    accessor->first();
    while (MEvent* event = accessor->current()) {
        if (processor) {
            PEventActionFilter filter(event);
            if (GAction* action = processor->findAction(filter))
                processor->removeAction(action);
        }
        accessor->remove(event);
        event->release();
    }
    accessor->release();
    AudioFile* file = getFirstAudioFile();
    int64_t start = 0, end = 0;
    if (!file || !file->ensureFormat() || !file->hasLoops() || !file->getLoop(0, start, end))
        return;
    // A loop comes from the file: it is used only when it lies inside the audio.
    if (start < 0 || start >= end || end > getLength())
        return;
    setMarkerPosition(kLoopLeft, start);
    setMarkerPosition(kLoopRight, end);
}

void PAudioClip::writeLoopMarkers()
{
    AudioFile* file = getFirstAudioFile();
    if (!file || !file->ensureFormat() || !file->hasLoops())
        return;
    MMarkerEvent* left = nullptr;
    MMarkerEvent* right = nullptr;
    for (MEvent* event = getEventList().firstEvent(); event; event = event->nextEvent()) {
        if (!event->isA("MMarkerEvent"))
            continue;
        auto* marker = static_cast<MMarkerEvent*>(event);
        if (marker->getID() == kLoopLeft && !left)
            left = marker;
        else if (marker->getID() == kLoopRight && !right)
            right = marker;
        if (left && right)
            break;
    }
    if (!left || !right)
        return;
    const int64_t start = int64_t(left->getStart());
    const int64_t end = int64_t(right->getStart());
    int64_t oldStart = 0, oldEnd = 0;
    const bool had = file->getLoop(0, oldStart, oldEnd);
    if (had && oldStart == start && oldEnd == end)
        return; // nothing to write: the file already holds this loop
    const bool stored = had ? file->setLoop(0, start, end) : file->addLoop(start, end);
    if (!stored || !file->flushHeader(false))
        return;
    getImage(false);
    if (image_ && (image_->getData()->getFlags() & AudioImage::kInFile))
        image_->getData()->save();
}

// --- Zero crossings and quiet points -------------------------------------------------------

namespace {

constexpr int64_t kBlockFrames = 4096;
constexpr int32_t kQuietLimit = 100;
constexpr int32_t kQuietSpread = 4;
constexpr int32_t kQuietGiveUp = 50;
constexpr int32_t kNoReference = 200;

// Reads the audio as host-order 16-bit samples, one block of frames at a time.
class SampleBlocks {
public:
    SampleBlocks(AudioStream* stream, int64_t length) : accessor_(stream, 0, 0), length_(length)
    {
        if (!accessor_.isOpen())
            return;
        channels_ = std::max<int32_t>(1, accessor_.getNumChannels());
        accessor_.setBitsPerSample(16);
        accessor_.setSampleType(kSampleSigned);
        accessor_.setFormatTag(0);
        accessor_.setBigEndian(0);
        buffer_.resize(size_t(kBlockFrames * channels_));
    }
    bool isOpen() const { return accessor_.isOpen(); }
    int32_t channels() const { return channels_; }
    // Frames read at the position (at most one block), 0 or less when none. Reads end at
    // the clip's length: past it a cluster reads silence, which is no audio of the clip.
    int64_t read(int64_t first, int64_t count)
    {
        count = std::min(count, length_ - first);
        if (first < 0 || count <= 0)
            return 0;
        if (accessor_.setPosition(first) < 0)
            return -1;
        return accessor_.readFrames(std::min(count, kBlockFrames), buffer_.data());
    }
    int16_t sample(int64_t frame, int32_t channel) const { return buffer_[size_t(frame * channels_ + channel)]; }

private:
    AudioAccessor accessor_;
    int64_t length_;
    int32_t channels_ = 1;
    std::vector<int16_t> buffer_;
};

// The sample rule of one scan direction.
class CrossingRule {
public:
    explicit CrossingRule(int32_t channels) : channels_(channels) {}
    enum Result { kGoOn, kCrossing, kGiveUp };
    // Forward: a negative sample, later a non-negative one. Backward: a non-negative
    // sample, further back a negative one. An exact 0 is a crossing either way.
    Result step(int32_t s, bool forward)
    {
        if (s == 0)
            return kCrossing;
        if (s > -kQuietLimit && s < kQuietLimit) {
            if (std::abs(s - reference_) <= kQuietSpread) {
                if (++quietCount_ / channels_ == kQuietGiveUp)
                    return kGiveUp;
            } else {
                reference_ = s;
                quietCount_ = 0;
            }
        }
        const bool opening = forward ? s < 0 : s >= 0;
        if (opening) {
            armed_ = true;
            return kGoOn;
        }
        return armed_ ? kCrossing : kGoOn;
    }

private:
    int32_t channels_;
    int32_t reference_ = kNoReference;
    int32_t quietCount_ = 0;
    bool armed_ = false;
};

int64_t clampCandidate(int64_t candidate, int64_t start, int64_t length)
{
    if (candidate < 0)
        return 0;
    return candidate > length ? start : candidate;
}

} // namespace

namespace {

// The frame (within the block) at which a crossing completes, scanning forward from the
// block's first frame or backward from its last; -1 when none does, -2 when the rule gave up.
template <bool kForward>
int64_t scanBlock(CrossingRule& rule, const SampleBlocks& blocks, int64_t frames)
{
    const int32_t channels = blocks.channels();
    for (int64_t n = 0; n < frames; ++n) {
        const int64_t i = kForward ? n : frames - 1 - n;
        for (int32_t c = 0; c < channels; ++c) {
            const auto result = rule.step(blocks.sample(i, c), kForward);
            if (result == CrossingRule::kGiveUp)
                return -2;
            if (result == CrossingRule::kCrossing)
                return i;
        }
    }
    return -1;
}

} // namespace

int64_t PAudioClip::findZeroCrossing(int64_t frame)
{
    // At or before the beginning there is nothing behind to compare with.
    if (!audio_ || frame <= 0)
        return frame;
    SampleBlocks blocks(audio_, getLength());
    if (!blocks.isOpen())
        return frame;
    const int64_t length = getLength();

    // Forward, from the frame on; the end of the audio without a crossing gives up.
    int64_t forward = -1;
    {
        CrossingRule rule(blocks.channels());
        for (int64_t first = frame; forward < 0; first += kBlockFrames) {
            const int64_t got = blocks.read(first, kBlockFrames);
            if (got <= 0)
                return frame;
            const int64_t at = scanBlock<true>(rule, blocks, got);
            if (at == -2)
                return frame;
            if (at >= 0)
                forward = first + at;
        }
        forward = clampCandidate(forward, frame, length);
    }

    // Backward, from the frame down; each block ends where the last one began, and the
    // first block is cut at frame 0 when the frame lies within a block of the beginning.
    int64_t backward = -1;
    {
        CrossingRule rule(blocks.channels());
        for (int64_t last = frame; backward < 0 && last >= 0;) {
            const int64_t first = std::max<int64_t>(0, last - (kBlockFrames - 1));
            const int64_t got = blocks.read(first, last - first + 1);
            if (got <= 0)
                break;
            const int64_t at = scanBlock<false>(rule, blocks, got);
            if (at == -2)
                return frame;
            if (at >= 0)
                backward = first + at + 1;
            last = first - 1;
        }
    }
    if (backward < 0)
        return forward;
    backward = clampCandidate(backward, frame, length);
    // The nearer one; a tie goes to the earlier.
    return std::llabs(forward - frame) < std::llabs(frame - backward) ? forward : backward;
}

int64_t PAudioClip::findQuietPoint(int64_t frame)
{
    if (!audio_ || frame < 0)
        return frame;
    SampleBlocks blocks(audio_, getLength());
    if (!blocks.isOpen())
        return frame;
    const int32_t channels = blocks.channels();
    auto quietAt = [&](int64_t i) {
        for (int32_t c = 0; c < channels; ++c)
            if (std::abs(int32_t(blocks.sample(i, c))) >= kQuietLimit)
                return false;
        return true;
    };
    int64_t ahead = -1;
    if (const int64_t got = blocks.read(frame, kBlockFrames); got > 0)
        for (int64_t i = 0; i < got; ++i)
            if (quietAt(i)) {
                ahead = frame + i;
                break;
            }
    int64_t behind = -1;
    const int64_t first = std::max<int64_t>(0, frame - (kBlockFrames - 1));
    if (const int64_t got = blocks.read(first, frame - first + 1); got > 0)
        for (int64_t i = got - 1; i >= 0; --i)
            if (quietAt(i)) {
                behind = first + i;
                break;
            }
    if (ahead < 0 && behind < 0)
        return frame;
    if (ahead < 0)
        return behind;
    if (behind < 0)
        return ahead;
    return ahead - frame < frame - behind ? ahead : behind;
}

} // namespace lumetra
