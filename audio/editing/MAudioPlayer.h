#pragma once
// The audio player: the player kind of audio tracks. It walks audio tracks, their parts
// and folders and turns each audio event into one PAudioSegment: the clip's audio, or a
// cluster over it in which the event's rendered fade and crossfade files replace the frames
// they cover, placed on the play time line with the event's volume. One process-wide
// instance (audioPlayer() of the audio tracks answers it once the editing layer is
// registered).
//
// The collector is the same player used offline: it gathers the segments of one track or
// part into a list, shifted to a start and cut to a length, for bounce and previews.
#include "foundation/containers/CmIDLinkedList.h"
#include "model/MPlayer.h"
#include "model/playback/PSegmentQueue.h"

namespace lumetra {

class MAudioEvent;
class PAudioSegment;

class MAudioPlayer : public MPlayer {
    LUMETRA_DECLARE_CLASS(MAudioPlayer, MPlayer)
public:
    // While playing, segments exist this far beyond the play position; collected at least
    // a step at a time, which is also the period of the timed callback.
    static constexpr double kLookAhead = 20.0;
    static constexpr double kStep = 1.0;

    MAudioPlayer() = default;
    MAudioPlayer(const MAudioPlayer& other) : MPlayer(other) {}
    CmObject* clone() const override { return new MAudioPlayer(*this); }

    // The process-wide player: made by the start-up hook "MAudioPlayer" (or on first use
    // when the hooks did not run), destroyed by the shut-down hook of the same name.
    static MAudioPlayer& get();
    static bool startUp();
    static bool shutDown();

    // Audio tracks, audio parts and folder tracks.
    bool acceptsTrack(MEvent* event) override;
    bool isOwnTrackKind(MEvent* trackEvent) override;
    double getLookAhead() override { return kLookAhead; }
    double getInterval() override { return kStep; }
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override;
    void emitEvent(MPlayWindow& window, const MContext& context, PEvent* event) override;

    // The segment of an audio event (one reference), or none without a clip, with a clip
    // whose files are not all present, or without audio.
    PAudioSegment* createSegment(const MContext& context, MEvent* event);
    // A segment collected for a start inside it (a chase pass) is cut at the play position
    // (and marked kCutAtPlayFlag), or dropped when it ended before it or nothing is left;
    // then it goes to the context's track. The caller keeps its reference. False when it
    // was dropped.
    virtual bool deliverSegment(const MPlayWindow& window, const MContext& context, PAudioSegment* segment);
};

class MAudioCollector : public MAudioPlayer {
    LUMETRA_DECLARE_CLASS(MAudioCollector, MAudioPlayer)
public:
    // One year of 365 days in seconds: the collection window reaches this far either way.
    static constexpr double kOpenRange = 31536000.0;

    // Plays whatever editor solo says (kIgnoresEditorSolo).
    MAudioCollector();
    // The settings; lists of its own, empty.
    MAudioCollector(const MAudioCollector& other);
    ~MAudioCollector() override;
    CmObject* clone() const override { return new MAudioCollector(*this); }

    // Gathers the segments of the event (a track or part event) in the context: times
    // relative to the event's start plus start (seconds); what ends at or before 0 is
    // dropped and what starts before is cut at 0; with a lengthLimit above 0, what starts
    // after it is dropped and what ends after it is cut there. Appends to the result list;
    // true when that holds a segment.
    bool collect(const MContext& context, MEvent* event, double start, double lengthLimit);
    // Whether the next collections leave out the tracks' automatic fades; while such a
    // collection runs, noTrackFades() is raised.
    void setSkipAutoFades(bool skip) { includeTrackFades_ = !skip; }
    bool includesTrackFades() const { return includeTrackFades_; }
    static bool noTrackFades();

    // The collected segments in collection order; owned by the collector.
    CmIDLinkedList& getResult() { return result_; }
    void clear() { result_.removeAll(); }

    bool deliverSegment(const MPlayWindow& window, const MContext& context, PAudioSegment* segment) override;
    // Appended to the delivered list (retained).
    void addSegment(PAudioSegment* segment);

private:
    // Hands the delivered segments to the collection's queue, first to last.
    struct DeliveredSource : PSegmentSource {
        explicit DeliveredSource(CmIDLinkedList& list) : delivered(list) {}
        PEvent* nextSegment(PEvent*) override;
        CmIDLinkedList& delivered;
    };

    CmIDLinkedList result_;    // owned
    CmIDLinkedList delivered_; // owned during a collection
    DeliveredSource source_{delivered_};
    bool includeTrackFades_ = true;
};

// Makes the player the audio tracks' player and their outputs read through their feeders.
void installAudioPlayer();
void registerAudioPlayerClasses();

} // namespace lumetra
