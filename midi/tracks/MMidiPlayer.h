#pragma once
// The MIDI player turns the MIDI parts of the played project into playback events for the
// MIDI tracks while the transport runs: a window of 0.8 s beyond the largest client
// latency, collected in chunks of at least 0.5 s. It sends each track's bank and program
// at the track's start, chases controllers and sounding notes after a locate, resets
// controllers at part ends and the outputs on stop when the MIDI setup asks for it.
//
// The MIDI collector is the same walk run offline: it gathers the MIDI of a node over a
// range of time into a time-ordered queue, meta events of MIDI files included, for the
// file export.
//
// Threads: the player's hooks run on the transport's "Timer" thread under the player's
// lock; tracks take the same lock when they change their routing. A collector belongs to
// its caller's thread and shares nothing with the program's player.

#include "model/MPlayer.h"
#include "model/playback/PEvent.h"

#include <vector>

namespace lumetra {

class MMidiTrack;
struct PMidiPlayerState;
class PMidiEvent;

class MMidiPlayer : public MPlayer {
    LUMETRA_DECLARE_CLASS(MMidiPlayer, MPlayer)
public:
    static constexpr double kMinimumChunk = 0.5;
    // Kept beyond the chunk, so that a window never runs dry before the next one.
    static constexpr double kLookAheadMargin = 0.3;
    // Play kinds of the events the player makes.
    enum PlayKind : int32_t { kRegular = 0, kChase = 1, kCatchUp = 2 };
    // A part-end reset goes out this long before the part's end.
    static constexpr double kPartEndResetLead = 0.001;

    MMidiPlayer() = default;
    MMidiPlayer(const MMidiPlayer& other);
    ~MMidiPlayer() override;
    CmObject* clone() const override { return new MMidiPlayer(*this); }

    // The program's player; null before the start-up hook and after the shut-down hook.
    static MMidiPlayer* get();
    // The start-up hook "MMidiPlayer": makes the player and hands it to the MIDI tracks.
    static bool createInstance();
    // The shut-down hook "MMidiPlayer" (also tests): the tracks lose their player.
    static bool destroyInstance();

    // ---- Sources
    void addTrack(MTrack* track) override;
    void removeTrack(MTrack* track) override;

    // ---- Transport client
    // Every MIDI track starts streaming what it has queued.
    bool start() override;
    // Every MIDI track stops; with "Reset on Stop", each sends its reset messages.
    bool stop() override;
    // The length correction follows the setup; then the framework's locate (flush, chase,
    // each track sends what the chase gathered, the first window).
    bool prepareLocate(const TTime& position) override;
    // A new window once play time + look-ahead is a whole chunk past the last one: the
    // timer runs at the chunk's period, so a window due exactly on time is not skipped.
    void onTimer() override;

    // ---- The walk
    // The framework's part walk, with the chase table cleared before and handed to the
    // track after a chase pass, and the part-end reset.
    bool playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                  bool chase) override;
    // Bank and program at the track's start, or the current preset of an instrument with
    // a preset list.
    void collectTrack(MEvent* trackEvent, MPlayWindow& window, const MContext& context, bool chase) override;
    // MIDI and folder tracks.
    bool acceptsTrack(MEvent* trackEvent) override;
    bool isOwnTrackKind(MEvent* trackEvent) override;
    // The largest client latency + the minimum chunk + the margin.
    double getLookAhead() override;
    // The timer's period and the least a new window adds.
    double getInterval() override { return getMinimumChunk(); }
    double getMinimumChunk() const { return kMinimumChunk; }
    // The step as the channels' timed effects see it.
    static PMidiPlayerState playerState(const MPlayWindow& window);
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override
    {
        return makePlaybackEvent(context, event);
    }
    // The playback event of a MIDI event (the caller releases it): in global seconds
    // shifted by the context's delay, notes transposed by their part and their length
    // corrected. None for anything that is not a MIDI event.
    virtual PEvent* makePlaybackEvent(const MContext& context, MEvent* event);
    // Chase-pass notes that have ended are dropped and sounding ones start at the chase
    // time; the rest goes to the context's track.
    void emitEvent(MPlayWindow& window, const MContext& context, PEvent* event) override;
    void afterCollect(MPlayWindow& window) override;

    // ---- An offline run (the merge of effect output), on the main thread while the
    // transport is held: the run starts at `left` (a locate there, then every track
    // streams), plays step by step up to a time each, and ends with every track's queue
    // flushed.
    void runStart(double left);
    void playUpTo(double time);
    // The step's end as the run has reached it.
    void updatePosition(double time);
    void runEnd();

    // The setup's length correction in seconds (ticks / 480); 0 until the first locate.
    double getLengthCorrection() const { return lengthCorrection_; }
    void setLengthCorrection(double seconds) { lengthCorrection_ = seconds; }

protected:
    // A note of a chase or catch-up pass: false when it ended before `now`, else it starts
    // no earlier than `now`.
    static bool fitChasedNote(PEvent& event, double now);
    // The track's channel runs its MIDI effects from the locate to the window's end.
    static void runProcessor(MMidiTrack& track, const MPlayWindow& window);


private:
    std::vector<MMidiTrack*> midiTracks_; // not counted; under the player's lock
    double lengthCorrection_ = 0.0;
};

// Collects the MIDI of a node over a range into a queue that it owns. Made by its user,
// filled by one collect, read, cleared and destroyed.
class MMidiCollector : public MMidiPlayer {
    LUMETRA_DECLARE_CLASS(MMidiCollector, MMidiPlayer)
public:
    // A range bound of 0 stands for one year (in seconds) before or after time 0.
    static constexpr double kOpenRange = 31536000.0;

    MMidiCollector() = default;
    // The settings; an empty queue of its own.
    MMidiCollector(const MMidiCollector& other) : MMidiPlayer(other) {}
    ~MMidiCollector() override;
    CmObject* clone() const override { return new MMidiCollector(*this); }

    // Walks the node (a root, folder, track or part event) over [from, from + length] in
    // the context's global seconds; a from of 0 means from one year before time 0, a
    // length of 0 up to one year after it. True unless the walk could not start.
    bool collect(const MContext& context, MEvent* node, double from, double length);
    // Releases the collected events.
    void clear();
    PEventQueue& getQueue() { return queue_; }

    // No cycle: the events of the part between the range's bounds, clipped to the part
    // unless the track keeps what crosses part bounds.
    bool playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                  bool chase) override;
    // MIDI events as the player makes them; meta events of MIDI files as PSmfEvents.
    PEvent* makePlaybackEvent(const MContext& context, MEvent* event) override;
    // The lyric of a note as a meta event; notes carry no lyrics yet, so none.
    virtual PEvent* makeLyricEvent(const MContext& context, MEvent* event);
    // Into the queue by time; a channel message gets the track's channel, and a note a
    // velocity-0 copy at its end.
    void emitEvent(MPlayWindow& window, const MContext& context, PEvent* event) override;

private:
    PEventQueue queue_;
};

void registerMidiPlayerClasses();

} // namespace lumetra
