/*
 * Plays, renders and scrubs a list of audio segments over the deck's reserved channel pair. A run
 * first stops the one before, gathers retained segments, rewinds the feeding cursor, stops the
 * deck and sets up the output pair; only then does it start the deck's preview and the base
 * class's state. nextSegment and seek move the cursor through the list, adding a growing offset
 * when the preview loops. The cursor and the list are shared with the deck's feeder thread, for
 * which the deck's table lock is taken.
 */
#include "zovhost/deck/ZOVPreviewer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioStream.h"
#include "audio/files/streams/PAudioSegment.h"
#include "engine/EngineCalls.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FClass.h"
#include "zovhost/deck/ZOVDeck.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace lumetra {

namespace {

// Engine parameter 1: a channel's left and right output gains, 16384 = unity.
constexpr int32_t kGainParameter = 1;
constexpr int32_t kUnityGain = 16384;

} // namespace

ZOVPreviewer::ZOVPreviewer(ZOVDeck* deck) : deck_(deck) {}

// The base copy brings the other previewer's state bits along, so the running ones are cleared:
// the copy shares the deck but has no segments and is at rest.
ZOVPreviewer::ZOVPreviewer(const ZOVPreviewer& other) : PPreviewer(other), deck_(other.deck_)
{
    setStateBits(kPlaying | kRendering | kStopAwaited | kPaused, false);
}

ZOVPreviewer::~ZOVPreviewer()
{
    // Only its own registration is withdrawn; a previewer that has since taken its place on the
    // deck stays.
    if (deck_ && deck_->getPreviewer() == &deckSide_)
        deck_->setPreviewer(nullptr);
    for (PAudioSegment* segment : segments_)
        segment->release();
}

double ZOVPreviewer::deckRate() const { return deck_ ? deck_->getSampleRate() : 44100.0; }

bool ZOVPreviewer::canStart() const { return deck_ && !deck_->isRecording(); }

void ZOVPreviewer::clearSegments()
{
    for (PAudioSegment* segment : segments_)
        segment->release();
    segments_.clear();
    // -1 means nothing to feed: nextSegment returns null until a start sets the cursor to 0.
    next_ = -1;
}

// A length of 0 means up to the stream's end and is written back for the caller: from frame 40000
// of a 100000 frame stream it becomes 60000. True says only that the stream was found; the callers
// check for an empty list themselves.
bool ZOVPreviewer::collectClip(PMediaDescriptor* media, int32_t start, int32_t& length, bool& stereo)
{
    auto* clip = dynamic_cast<PAudioClip*>(media);
    AudioStream* stream = clip ? clip->getAudioStream() : nullptr;
    if (!stream)
        return false;
    const double rate = deckRate();
    if (length == 0)
        length = int32_t(std::max<int64_t>(stream->getLength() - start, 0));
    clearSegments();
    CmIDLinkedList pieces;
    collectStreamSegments(*stream, start, length, pieces);
    for (int32_t i = 0; i < pieces.getCount(); ++i)
        if (auto* segment = dynamic_cast<PAudioSegment*>(pieces.at(i))) {
            // The list of pieces is local, so the previewer takes a reference of its own, which
            // clearSegments gives back.
            segment->retain();
            segments_.push_back(segment);
        }
    const double clipRate = clip->getSampleRate();
    // A 48000 Hz clip on a 44100 Hz deck has a ratio of about 1.088, so one second of material
    // takes 1.088 seconds.
    if (clipRate != rate && !segments_.empty() && rate > 0.0) {
        // Played one for one at the deck's rate: the material's times shrink or grow.
        const float ratio = float(clipRate) / float(rate);
        for (PAudioSegment* segment : segments_) {
            const double offset = segment->getOffset();
            segment->setStart(segment->getStart() * ratio);
            segment->setLength(segment->getLength() * ratio);
            segment->setOffset(offset * ratio);
        }
    }
    stereo = stream->getNumChannels() == 2;
    return true;
}

// The total adds up the distances from end to end, so gaps count: segments at 0 to 2 and 3 to 5
// seconds give 2 + 3 = 5. The channel count comes from the first segment that has a source stream,
// and without one the list is refused.
bool ZOVPreviewer::collectSegments(CmContainer& list, double& total, int32_t& channels)
{
    clearSegments();
    total = 0.0;
    channels = 0;
    double previousEnd = 0.0;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        auto* segment = dynamic_cast<PAudioSegment*>(list.at(i));
        if (!segment)
            return false;
        if (segment->getLength() <= 0.0)
            continue;
        total += segment->getEnd() - previousEnd;
        previousEnd = segment->getEnd();
        if (channels == 0)
            if (AudioStream* stream = segment->getSourceStream())
                channels = stream->getNumChannels();
        segment->retain();
        segments_.push_back(segment);
    }
    return !segments_.empty() && channels != 0;
}

// Stereo sends the pair's first channel to the left alone and its second to the right alone; mono
// plays the first channel on both sides at unity.
void ZOVPreviewer::prepareOutput(bool stereo)
{
    const int32_t pair = deck_->getReservedPair();
    deck_->setPreviewStereo(stereo);
    engineLinkChannelPair(pair, stereo ? 1 : 0);
    if (stereo) {
        engineSetChannelParameter(pair, kGainParameter, kUnityGain, 0, 0);
        engineSetChannelParameter(pair + 1, kGainParameter, 0, kUnityGain, 0);
    } else {
        engineSetChannelParameter(pair, kGainParameter, kUnityGain, kUnityGain, 0);
    }
}

// Called for clips only: segments handed over in a list keep the gain they came with. At a volume
// of 1 a clip's segments keep theirs too.
void ZOVPreviewer::applyVolume()
{
    const float volume = float(getVolume());
    if (volume != 1.0f)
        for (PAudioSegment* segment : segments_)
            segment->setGain(volume);
}

bool ZOVPreviewer::playClip(PMediaDescriptor* media, int32_t start, int32_t length, CmObject* context)
{
    if (!canStart())
        return false;
    if (!stopAndWait(kStopTimeoutMs))
        return false;
    if (dynamic_cast<PAudioClip*>(media)) {
        bool stereo = false;
        if (!collectClip(media, start, length, stereo))
            return false;
        applyVolume();
        {
            std::lock_guard<FRecursiveLock> hold(deck_->getTableLock());
            next_ = 0;
            fedPosition_ = 0;
        }
        deck_->stop();
        prepareOutput(stereo);
        loopOffset_ = 0.0;
        // The clip's frames play one for one at the deck's rate, so that rate gives the loop's
        // seconds: 88200 frames at 44100 Hz repeat every 2 seconds. A range under the shortest
        // loop plays once.
        loopLength_ = isLooping() && length >= kShortestLoopFrames ? length / deckRate() : 0.0;
    }
    if (segments_.empty())
        return false;
    // The cursor, the outputs and the loop values must be set by now, since feeding may begin with
    // this call.
    deck_->startPreview();
    PPreviewer::startRange(media, start, length, context);
    return true;
}

// The common part of playing, rendering and scrubbing a list. It leaves loopLength_ as it was, so
// each caller sets that before starting the deck. A refused list returns before the deck is
// stopped.
bool ZOVPreviewer::takeSegments(CmContainer& list, double& total)
{
    int32_t channels = 0;
    if (!collectSegments(list, total, channels))
        return false;
    {
        std::lock_guard<FRecursiveLock> hold(deck_->getTableLock());
        next_ = 0;
        fedPosition_ = 0;
    }
    deck_->stop();
    prepareOutput(channels == 2);
    loopOffset_ = 0.0;
    return true;
}

bool ZOVPreviewer::playSegments(CmContainer& list, CmObject* context)
{
    if (!canStart())
        return false;
    // An empty list counts as played, and a preview already running goes on.
    if (list.isEmpty())
        return true;
    if (!stopAndWait(kStopTimeoutMs))
        return false;
    double total = 0.0;
    if (!takeSegments(list, total))
        return false;
    loopLength_ = isLooping() && total > kShortestLoopSeconds ? total : 0.0;
    deck_->startPreview();
    PPreviewer::startRange(nullptr, 0, 0, context);
    return true;
}

// The engine and the output are given the same rate, the deck's rounded to whole hertz. If the
// deck refuses, the segments are let go, so that none wait for a render that never began.
bool ZOVPreviewer::beginRender(int32_t renderStart)
{
    OfflineRenderRequest format = renderFormat_;
    format.engineRate = format.outputRate = uint32_t(std::lround(deckRate()));
    if (!deck_->beginPreviewRender(renderStart, format)) {
        clearSegments();
        return false;
    }
    renderPosition_ = renderStart;
    return true;
}

bool ZOVPreviewer::renderClip(PMediaDescriptor* media, int32_t start, int32_t length, int32_t renderStart)
{
    if (!canStart())
        return false;
    // Unlike in playClip, a length of 0 with a start past 0 is an empty range and succeeds at
    // once; from start 0 it still means the whole clip.
    if (length == 0 && start != 0)
        return true;
    if (!stopAndWait(kStopTimeoutMs))
        return false;
    // A looping list never runs out, so a render has to be made with the flag off.
    setStateBits(kLooping, false);
    if (dynamic_cast<PAudioClip*>(media)) {
        bool stereo = false;
        if (!collectClip(media, start, length, stereo))
            return false;
        // A render is heard at the volume its preview would play at.
        applyVolume();
        {
            std::lock_guard<FRecursiveLock> hold(deck_->getTableLock());
            next_ = 0;
            fedPosition_ = 0;
        }
        deck_->stop();
        prepareOutput(stereo);
        loopLength_ = 0.0;
    }
    if (segments_.empty())
        return false;
    if (!beginRender(renderStart))
        return false;
    PPreviewer::startRenderAt(media, start);
    return true;
}

bool ZOVPreviewer::renderSegments(CmContainer& list, int32_t renderStart)
{
    if (!canStart())
        return false;
    if (list.isEmpty())
        return true;
    if (!stopAndWait(kStopTimeoutMs))
        return false;
    setStateBits(kLooping, false);
    double total = 0.0;
    if (!takeSegments(list, total))
        return false;
    loopLength_ = 0.0;
    if (!beginRender(renderStart))
        return false;
    PPreviewer::startRenderAt(nullptr, 0);
    return true;
}

bool ZOVPreviewer::startScrub(CmContainer& list, double position, CmObject* context)
{
    if (!canStart() || list.isEmpty())
        return false;
    if (!stopAndWait(kStopTimeoutMs))
        return false;
    // A scrub goes back and forth over the material once; it never loops.
    setStateBits(kLooping, false);
    double total = 0.0;
    if (!takeSegments(list, total))
        return false;
    loopLength_ = 0.0;
    // The position is in seconds and is held within the material: 1.5 at 44100 Hz starts at frame
    // 66150.
    const int32_t start = int32_t(std::lround(std::clamp(position, 0.0, total) * deckRate()));
    if (!deck_->beginPreviewScrub(start)) {
        std::lock_guard<FRecursiveLock> hold(deck_->getTableLock());
        clearSegments();
        return false;
    }
    scrubHeard_ = start;
    PPreviewer::startRange(nullptr, 0, 0, context);
    return true;
}

void ZOVPreviewer::setScrubPosition(double position)
{
    if (!isScrubbing())
        return;
    // The scrub player loads its window here, on the caller's thread; the audio thread
    // only follows the target it publishes.
    scrubHeard_ = engineScrubTo(std::max(position, 0.0) * deckRate());
}

bool ZOVPreviewer::isScrubbing() const { return deck_ && deck_->getPreviewState() == ZOVDeck::kPreviewScrub; }

void ZOVPreviewer::renderStep(double position)
{
    if (!(getState() & kRendering))
        return;
    // The engine answers with the position it reached, and that, not the one asked for, is what
    // getPosition reports.
    const int32_t reached = engineSetRenderLength(int32_t(position));
    // A render the engine cannot go on with ends here, rather than leaving its caller
    // waiting for a position that never comes.
    if (reached < 0) {
        stop();
        return;
    }
    renderPosition_ = reached;
    engineIdle();
}

bool ZOVPreviewer::stop()
{
    if (deck_) {
        // The feeder walks the list on its own thread under this lock.
        std::lock_guard<FRecursiveLock> hold(deck_->getTableLock());
        clearSegments();
    } else {
        clearSegments();
    }
    // The list is emptied first, so the feeder finds no further segment while the preview is
    // finished, and the hold taken above has ended before this call.
    if (deck_ && deck_->getPreviewState() != ZOVDeck::kPreviewNone)
        deck_->finishPreview();
    PPreviewer::stop();
    return true;
}

void ZOVPreviewer::detachDeck()
{
    if (deck_ && deck_->getPreviewer() == &deckSide_)
        deck_->setPreviewer(nullptr);
    deck_ = nullptr;
}

// Either way the caller gets a reference of its own. A looping pass hands out a copy, because the
// start is shifted and the original must keep its place for the next pass: with a 2 second loop, a
// segment at 0.5 starts at 4.5 in the third.
PAudioSegment* ZOVPreviewer::nextSegment()
{
    if (next_ < 0)
        return nullptr;
    const bool looping = isLooping() && loopLength_ > 0.0;
    if (size_t(next_) >= segments_.size()) {
        if (!looping || segments_.empty())
            return nullptr;
        loopOffset_ += loopLength_;
        next_ = 0;
    }
    PAudioSegment* segment = segments_[size_t(next_++)];
    if (!looping) {
        segment->retain();
        return segment;
    }
    auto* copy = new PAudioSegment(*segment);
    copy->setStart(segment->getStart() + loopOffset_);
    return copy;
}

// Rewinds, then walks to the first segment that ends after the position. With a 2 second loop at
// 44100 Hz, position 220500 (5 seconds) ends up in the pass with offset 4. Past the end of a list
// that does not loop, the cursor stays behind the last segment and nextSegment returns null.
bool ZOVPreviewer::seek(int32_t position)
{
    const double rate = deckRate();
    const bool looping = isLooping() && loopLength_ > 0.0;
    next_ = 0;
    loopOffset_ = 0.0;
    while (!segments_.empty()) {
        if (size_t(next_) >= segments_.size()) {
            if (!looping)
                break;
            // The loop length is above 0 here, so the offset grows with each pass and the walk
            // comes to an end.
            loopOffset_ += loopLength_;
            next_ = 0;
        }
        if ((segments_[size_t(next_)]->getEnd() + loopOffset_) * rate > position)
            break;
        ++next_;
    }
    fedPosition_ = position;
    return true;
}

double ZOVPreviewer::loopedPosition(int32_t playPosition, double loopLength, double rate)
{
    const int64_t loop = int64_t(loopLength * rate);
    // A loop shorter than one sample has no pass to lie within.
    if (loop <= 0)
        return playPosition;
    // With a 2 second loop at 44100 Hz (88200 samples), play position 100000 is reported as 11800.
    return double(int64_t(playPosition) % loop);
}

// The unit depends on the mode: seconds while scrubbing, as setScrubPosition takes them, and the
// engine's sample positions otherwise.
double ZOVPreviewer::getPosition() const
{
    if (getState() & kRendering)
        return renderPosition_;
    if (isScrubbing())
        return scrubHeard_ / deckRate();
    const int32_t play = engineGetPlayPosition();
    if (isLooping() && loopLength_ > 0.0)
        return loopedPosition(play, loopLength_, deckRate());
    if (deck_) {
        const int32_t state = deck_->getPreviewState();
        // Once the preview is over or has no more to feed, the engine's position may run past its
        // end, so the end is reported instead.
        if ((state == ZOVDeck::kPreviewNone || state == ZOVDeck::kPreviewExhausted) && play > deck_->getPreviewEnd())
            return deck_->getPreviewEnd();
    }
    return play;
}

void registerZovPreviewerClasses()
{
    registerClass<ZOVPreviewer>(PPreviewer::classRecord(), &createDefaultInstance<ZOVPreviewer>);
}

} // namespace lumetra
