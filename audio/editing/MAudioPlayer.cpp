/*
 * Turns audio events into play segments, queues them for tracks during playback and gathers them
 * in a list for offline use. Both uses share createSegment and emitEvent and part ways at the
 * virtual deliverSegment: the player cuts a segment at the play position and passes it to the
 * base, while the collector stores it for collect() to shift and trim. On the output side,
 * readThroughFeeder puts a TrackReader on the track's feeder, which draws the queued segments out
 * again, ranked and cut into pieces. Segments are reference counted, so a step that takes one must
 * pass its reference on or release it.
 */
#include "audio/editing/MAudioPlayer.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MAudioSegmentCursor.h"
#include "audio/fades/MCrossFade.h"
#include "audio/files/streams/AudioCluster.h"
#include "audio/files/streams/PAudioSegment.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "model/MRootSection.h"
#include "model/MTrackEvent.h"
#include "model/PMediaDescriptor.h"
#include "project/tracks/audio/MAudioEditHooks.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace lumetra {

namespace {

MAudioPlayer* gPlayer = nullptr;
// Raised only while a collector that leaves out the tracks' automatic fades collects.
bool gNoTrackFades = false;

// A cluster over the fade file, spliced over count frames at start; a file that cannot
// be placed leaves the clip's own frames there.
void splice(AudioCluster& cluster, int64_t start, AudioStream* fade)
{
    const int64_t count = fade->getLength();
    if (start < 0 || count <= 0 || start >= cluster.getLength())
        return;
    auto* over = new AudioCluster(fade);
    // Only what fits is replaced: a fade of 300 frames at frame 900 of a 1000-frame cluster covers
    // min(300, 100) = 100 frames.
    cluster.replaceRange(start, std::min(count, cluster.getLength() - start), over);
    over->release();
}

} // namespace

MAudioPlayer& MAudioPlayer::get()
{
    if (!gPlayer)
        gPlayer = new MAudioPlayer;
    return *gPlayer;
}

bool MAudioPlayer::startUp()
{
    get();
    return true;
}

bool MAudioPlayer::shutDown()
{
    // The pointer has to be cleared as well as released, since get() tests it: a later call then
    // makes a new player instead of answering the destroyed one.
    if (gPlayer) {
        gPlayer->release();
        gPlayer = nullptr;
    }
    return true;
}

bool MAudioPlayer::acceptsTrack(MEvent* event)
{
    if (!event)
        return false;
    if (event->isA("MAudioTrackEvent") || event->isA("MAudioPartEvent"))
        return true;
    // The isTrackEvent() test must come first, because the static_cast is valid only for track
    // events.
    return event->isTrackEvent() && static_cast<MTrackEvent*>(event)->isFolder();
}

bool MAudioPlayer::isOwnTrackKind(MEvent* trackEvent) { return trackEvent && trackEvent->isA("MAudioTrackEvent"); }

PAudioSegment* MAudioPlayer::createSegment(const MContext& context, MEvent* event)
{
    auto* audio = dynamic_cast<MAudioEvent*>(event);
    PAudioClip* clip = audio ? audio->getClip() : nullptr;
    // A clip whose files are not all there plays nothing rather than garbage.
    if (!clip || clip->getFileStatus() != PMediaDescriptor::kStatusPresent)
        return nullptr;
    AudioStream* stream = clip->getAudioStream();
    if (!stream)
        return nullptr;
    // What is still being rendered plays as the clip's own audio.
    AudioStream* fadeIn = audio->getFadeInClip();
    AudioStream* fadeOut = audio->getFadeOutClip();
    AudioStream* crossfade = audio->getCrossFadeClip();
    MCrossFade* xfObject = audio->getCrossFade();

    PAudioSegment* segment = nullptr;
    // A crossfade needs both its rendered file and its object, as the object supplies the
    // position. With nothing rendered, no cluster is built and the segment plays the clip's stream
    // directly.
    if (fadeIn || fadeOut || (crossfade && xfObject)) {
        // A copy of the clip's cluster shares its files; a plain stream gets one over it.
        AudioCluster* cluster = stream->isA("AudioCluster") ? new AudioCluster(*static_cast<AudioCluster*>(stream))
                                                            : new AudioCluster(stream);
        // Its files stay the clip's: the copy never deletes one.
        cluster->setKeepUnused(true);
        MRoot* root = context.getRoot();
        // Splice positions are counted at the project's rate; without a root, or with a root rate
        // of 0, the clip's own rate is used.
        const double rate = root && root->getSampleRate() > 0.0f ? root->getSampleRate() : clip->getSampleRate();
        const TTimeDomain samples(kDomainSamples, rate);
        const TTimeDomain& clipDomain = clip->getTimeDomain();
        // The nearest frame of a time in the clip's own domain.
        auto frames = [&](double t) { return int64_t(TTime(clipDomain, t).convertInto(samples) + 0.5); };
        // The event's offset is the clip position at which the event begins, so the fade-in file
        // belongs there.
        if (fadeIn)
            splice(*cluster, frames(audio->getOffset()), fadeIn);
        if (fadeOut)
            splice(*cluster, frames(audio->getFadeOutStart()), fadeOut);
        // This start is in seconds, so it is multiplied by the rate directly: 1.5 s at 48000 gives
        // frame 72000. Adding 0.5 before the cast rounds to the nearest frame.
        if (crossfade && xfObject)
            splice(*cluster, int64_t(xfObject->getLeftStart(context) * rate + 0.5), crossfade);
        segment = new PAudioSegment(cluster);
        segment->setBaseStream(stream);
        // The segment keeps the cluster alive from here on.
        cluster->release();
    }

    // The crossfade region is played by the partner's segment.
    double shift = 0.0;
    auto* partner = dynamic_cast<MAudioEvent*>(audio->getPreviousPartner());
    // The partner can play the region only once its crossfade file exists; until then the shift
    // stays 0 and this event sounds from its own start.
    if (partner && partner->getCrossFadeClip())
        shift = std::max(0.0, partner->getCrossFadeLength(context));

    if (!segment)
        segment = new PAudioSegment(stream);
    const double delay = context.getDelay().convertInto(gSecondsDomain);
    // Start and offset move by the same shift, so the audio stays in place while its head is
    // skipped. An event at 10 s with offset 2 s and a 0.5 s crossfade starts at 10.5 s with offset
    // 2.5 s; the end does not move. The context's delay moves start and end but not the offset.
    const double start = shift + context.eventStartToGlobal(event) + delay;
    segment->setStart(start);
    segment->setEnd(context.eventEndToGlobal(event) + delay);
    segment->setOffset(shift + context.eventOffsetToGlobal(event));
    segment->setPriority(event->getPriority());
    segment->setLane(event->getVertical());
    segment->setGain(audio->getVolume());
    return segment;
}

PEvent* MAudioPlayer::createPlaybackEvent(const MContext& context, MEvent* event)
{
    return createSegment(context, event);
}

void MAudioPlayer::emitEvent(MPlayWindow& window, const MContext& context, PEvent* event)
{
    // Events that are not audio segments are ignored here.
    if (auto* segment = dynamic_cast<PAudioSegment*>(event))
        deliverSegment(window, context, segment);
}

bool MAudioPlayer::deliverSegment(const MPlayWindow& window, const MContext& context, PAudioSegment* segment)
{
    // Segments collected in mode 0 skip the cut and go to the track whole.
    if (segment->getCollectMode() != 0) {
        const double t = window.locatePosition;
        if (segment->getEnd() < t)
            return false;
        if (segment->getStart() < t) {
            // A segment from 8 to 14 with the play position at 10 loses 2 seconds at its head and
            // starts at 10.
            segment->trimStart(t - segment->getStart());
            segment->setFlag(PAudioSegment::kCutAtPlayFlag, true);
            // Catches a segment that ends exactly at the play position: it passes the end test
            // above, but the trim leaves it with no length.
            if (segment->getLength() <= 0.0)
                return false;
        }
    }
    MPlayer::emitEvent(const_cast<MPlayWindow&>(window), context, segment);
    return true;
}

// ---- Collector

MAudioCollector::MAudioCollector()
{
    setOptions(getOptions() | kIgnoresEditorSolo);
    result_.setOwnershipMode(CmContainer::kModeOwned);
    delivered_.setOwnershipMode(CmContainer::kModeOwned);
}

MAudioCollector::MAudioCollector(const MAudioCollector& other)
    : MAudioPlayer(other), includeTrackFades_(other.includeTrackFades_)
{
    // The lists start empty, and source_ is bound by its default initializer to this object's own
    // delivered_, so a copy does not draw from the original's list.
    result_.setOwnershipMode(CmContainer::kModeOwned);
    delivered_.setOwnershipMode(CmContainer::kModeOwned);
}

MAudioCollector::~MAudioCollector()
{
    delivered_.removeAll();
    result_.removeAll();
}

bool MAudioCollector::noTrackFades() { return gNoTrackFades; }

PEvent* MAudioCollector::DeliveredSource::nextSegment(PEvent*)
{
    // The list's reference passes to the caller. An empty list gives null, which ends the loop in
    // collect().
    return static_cast<PEvent*>(delivered.removeFirst());
}

bool MAudioCollector::deliverSegment(const MPlayWindow&, const MContext&, PAudioSegment* segment)
{
    addSegment(segment);
    return true;
}

void MAudioCollector::addSegment(PAudioSegment* segment)
{
    // The caller of deliverSegment keeps its own reference, so the list needs one for itself.
    segment->retain();
    delivered_.add(segment);
}

bool MAudioCollector::collect(const MContext& context, MEvent* event, double start, double lengthLimit)
{
    if (!event)
        return false;
    const double eventStart = context.eventStartToGlobal(event);
    delivered_.setOwnershipMode(CmContainer::kModeOwned);
    struct Switch {
        // Lowering the flag in the destructor covers every way out of collect(), including the
        // early return after a failed walk. A collector that includes track fades leaves the flag
        // as it finds it.
        explicit Switch(bool raise) : raised(raise) { gNoTrackFades = gNoTrackFades || raise; }
        ~Switch()
        {
            if (raised)
                gNoTrackFades = false;
        }
        bool raised;
    } fadesSwitch(!includeTrackFades_);

    MPlayWindow window;
    MPlayContext playContext(context);
    {
        MRootSection section(playContext.getRoot(), false);
        // The walk fills delivered_ through deliverSegment. When it fails, the partial delivery is
        // thrown away and result_ keeps only what earlier collections put there.
        if (!walkEvents(event, playContext, -kOpenRange, kOpenRange, window, false)) {
            delivered_.removeAll();
            return false;
        }
    }
    PSegmentFeeder feeder(&source_);
    while (PEvent* next = feeder.nextSegment(nullptr)) {
        auto* segment = static_cast<PAudioSegment*>(next);
        // Counts on setStart moving the whole segment, end included. With the event at 10 and
        // start 2, a segment from 11 to 15 moves to -1 to 3.
        segment->setStart(segment->getStart() - eventStart - start);
        bool keep = segment->getEnd() > 0.0;
        // Here the head is cut, not moved: -1 to 3 becomes 0 to 3, and a lengthLimit of 2 then
        // trims the end to 2. A limit of 0 or less means no limit.
        if (keep && segment->getStart() < 0.0)
            segment->trimStart(-segment->getStart());
        if (keep && lengthLimit > 0.0) {
            if (segment->getStart() > lengthLimit)
                keep = false;
            else if (segment->getEnd() > lengthLimit)
                segment->trimEnd(segment->getEnd() - lengthLimit);
        }
        // The reference that came out of the feeder ends here: the result list takes it over, or
        // it is released.
        if (keep)
            result_.add(segment);
        else
            segment->release();
    }
    delivered_.removeAll();
    result_.setOwnershipMode(CmContainer::kModeOwned);
    // Counts the whole list, so results left from an earlier collection give true even when this
    // one added nothing; call clear() first to tell them apart.
    return result_.getCount() > 0;
}

// ---- Registration

namespace {

MPlayer* installedPlayer() { return &MAudioPlayer::get(); }

// A track's output reads its queued event segments through the audio event reader, which
// lets the higher-ranked of overlapping events play, and the segment cursor, which cuts
// what plays into pieces of files at the project's rate.
class TrackReader : public PSegmentFeeder::Reader, public PRankedSegmentSource {
public:
    TrackReader(MAudioTrack& track, PSegmentFeeder& feeder) : track_(track), feeder_(feeder) {}

    PEvent* read(PEvent*) override { return cursor_.next(); }
    void reset() override { cursor_.reset(0); }

    // The argument is not needed, because the feeder's queue remembers the position: each call
    // takes the next segment off it. Null means that nothing is queued right now.
    PRankedSegment* nextAfter(PRankedSegment*) override
    {
        while (PEvent* next = feeder_.nextSegment(nullptr)) {
            if (auto* segment = dynamic_cast<PAudioSegment*>(next)) {
                auto* ranked = new PRankedAudioSegment(segment);
                // The ranked wrapper holds the segment itself, so the reference received from the
                // feeder is given back.
                segment->release();
                return ranked;
            }
            next->release();
        }
        return nullptr;
    }
    // The player queues each segment once the window it starts in is produced.
    double horizon() const override { return track_.getPreparedUntil(); }

private:
    MAudioTrack& track_;
    PSegmentFeeder& feeder_;
    // Must be declared before cursor_, which is built with its address. It pulls from this object
    // through nextAfter() and horizon().
    PAudioEventReader reader_{this};
    MAudioSegmentCursor cursor_{&reader_, static_cast<MTrack*>(&track_)};
};

PEvent* readThroughFeeder(MTrack* track, PEvent* request)
{
    auto* audio = dynamic_cast<MAudioTrack*>(track);
    if (!audio)
        return nullptr;
    // Held for the whole read, which also covers making the reader and the calls back into the
    // feeder from nextAfter().
    std::lock_guard<FLock> hold(audio->getLock());
    PSegmentFeeder& feeder = audio->getSegmentFeeder();
    // The reader is made on the track's first read and then kept, since its cursor carries the
    // reading position from call to call. The feeder owns it, so the reference back to the feeder
    // stays valid.
    if (!feeder.getReader())
        feeder.setReader(std::make_unique<TrackReader>(*audio, feeder));
    return feeder.readSegment(request);
}

} // namespace

void installAudioPlayer()
{
    audioEditHooks().audioPlayer = &installedPlayer;
    audioEditHooks().readSegment = &readThroughFeeder;
}

void registerAudioPlayerClasses()
{
    registerClass<MAudioPlayer>(MPlayer::classRecord(), &createDefaultInstance<MAudioPlayer>);
    registerClass<MAudioCollector>(MAudioPlayer::classRecord(), &createDefaultInstance<MAudioCollector>);
    registerAudioSegmentCursorClasses();
    // As function statics, the two hooks are created once, however often this registration runs.
    static FInitializer made(&MAudioPlayer::startUp, "MAudioPlayer", nullptr, FHookScope::kProgram);
    static FTerminator destroyed(&MAudioPlayer::shutDown, "MAudioPlayer", FHookScope::kProgram);
    installAudioPlayer();
}

} // namespace lumetra
