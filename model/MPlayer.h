#pragma once
// Players turn the project tree into playback events. A player serves a set of track
// connections; while it has any it follows the transport: at a locate it replays what is
// needed to restore the state at the new position (chase events) and fills the first
// stretch, and on each timer callback it extends a window of transport time that runs
// ahead of the play time, walking the play context's tree for each new stretch and
// queueing a playback event in the track's queue for each event that sounds in it. The
// player kinds (audio, MIDI, automation, video, and collectors) make the events.
//
// Locks, in this order: the transport's tick lock, the player's lock, the root's
// reader/writer lock (a read section for each walk), a track's lock (queueing).

#include "framework/GModel.h"
#include "foundation/threads/FLock.h"
#include "model/MContext.h"
#include "transport/TTransport.h"

#include <vector>

namespace lumetra {

class MAccessor;
class MEvent;
class MTrack;
class PEvent;
struct TTimedCallback;

// The context players build while they walk, told apart from editing contexts by class.
class MPlayContext : public MContext {
    LUMETRA_DECLARE_CLASS(MPlayContext, MContext)
public:
    explicit MPlayContext(MRoot* root = nullptr) : MContext(root) {}
    MPlayContext(const MContext& other) : MContext(other) {}
    MPlayContext(const MPlayContext& other) : MContext(other) {}
    MPlayContext(const MContext& source, MEvent* event) : MContext(source, event) {}

    CmObject* clone() const override { return new MPlayContext(*this); }
};

// A player's production state: how far events exist, and the cycle as production sees it.
// All times are seconds. The song time of a global time t is t − offset().
struct MPlayWindow {
    double position = 0.0;       // global time up to which events have been produced
    double locatePosition = 0.0; // where the last prepared locate went
    bool wrapped = false;        // the stretch being produced began at a cycle wrap
    bool cycleActive = false;    // the cycle is on and the window started before its end
    int32_t cycleCount = 0;      // cycle passes made by production since the locate
    double cycleLength = 0.0;
    double left = 0.0;
    double right = 0.0;
    double cycleBase = 0.0;   // added to every cycle offset; 0 after a locate
    double localStart = 0.0;  // start of the last stretch in song time
    MTrack* restriction = nullptr; // when set, only this track's events are produced

    double offset() const { return cycleCount * cycleLength + cycleBase; }
};

class MPlayer : public GModel, public TTransportClient, public TEventReceiver {
    LUMETRA_DECLARE_CLASS(MPlayer, GModel)
public:
    // Option: play whatever editor solo says.
    static constexpr uint32_t kIgnoresEditorSolo = 0x2;
    // Times closer than this count as equal when stretches and parts are cut.
    static constexpr double kTolerance = 0.0001;
    // Parts and automation are entered this far before the stretch, so that an event that
    // starts right at the stretch start is found.
    static constexpr double kSeekLead = 0.001;
    static constexpr double kDefaultLookAhead = 0.5;
    static constexpr double kDefaultInterval = 0.25;

    MPlayer();
    // The name, the cached play context, the tracks, the options and the window; a lock of
    // its own and no transport registration.
    MPlayer(const MPlayer& other);
    MPlayer& operator=(const MPlayer&) = delete;
    // A player still serving tracks leaves the transport here.
    ~MPlayer() override;

    CmObject* clone() const override { return new MPlayer(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // The first track makes the player a transport client with a timed callback every
    // interval (none for an interval of 0); the last one to go ends both.
    virtual void addTrack(MTrack* track);
    virtual void removeTrack(MTrack* track);
    // Every track restarts its playback (and so chases again).
    virtual void refreshTracks();

    // The transport client part. A start whose locate produced nothing for this player (the
    // project was not the play target then, or the transport stayed where it was) prepares
    // the position first, so that its first events are out before their time.
    bool start() override;
    // Every track empties its queue.
    bool stop() override;
    bool locate(const TTime& position) override;
    // Flush, chase from 0 to the position, finish the chase, fill the first stretch.
    bool prepareLocate(const TTime& position) override;
    // Prepares the transport's position when the last locate did not (see start).
    void prepareIfUnlocated();
    void setLocators(const TTime& left, const TTime& right) override;
    // The timed callback.
    void onEvent(int32_t id, double seconds) override;

    // Produces up to the play time plus the look-ahead, when that is more than one
    // interval beyond what exists.
    virtual void onTimer();
    virtual bool walkEvents(MEvent* container, const MContext& context, double from, double to, MPlayWindow& window,
                            bool chase);
    virtual bool playEvent(MEvent* event, MEvent* following, const MContext& context, double from, double to,
                           MPlayWindow& window, bool chase);
    virtual bool playPart(MEvent* part, const MContext& context, double from, double to, MPlayWindow& window,
                          bool chase);
    // A track event begins inside the stretch.
    virtual void collectTrack(MEvent* trackEvent, MPlayWindow& window, const MContext& context, bool chase);
    // Catches one track up with a running player: chase to the time, then fill up to the
    // window's position, on a copy of the window restricted to the track.
    virtual void chaseTrack(MTrack* track, double time);
    // A new play context on the track event of this player's kind that holds the track
    // (the caller owns it), or none.
    virtual MPlayContext* findTrackContext(MTrack* track);
    virtual bool acceptsTrack(MEvent* trackEvent);
    virtual bool isOwnTrackKind(MEvent* trackEvent);
    // Each track hears of the new pass (`MTrack::cycleWrapped`).
    virtual void onCycleWrap(MPlayWindow& window);
    virtual void computeCycle(double position, MPlayWindow& window);
    virtual MPlayWindow& getWindow() { return window_; }
    virtual double getLookAhead() { return kDefaultLookAhead; }
    virtual double getInterval() { return kDefaultInterval; }
    // The playback event for an event, its time and length in global song seconds (the
    // caller releases it); none in the base.
    virtual PEvent* createPlaybackEvent(const MContext& context, MEvent* event);
    // Hands the event to the context's track connection.
    virtual void emitEvent(MPlayWindow& window, const MContext& context, PEvent* event);
    virtual void afterCollect(MPlayWindow& window);

    // Whether the play context of the open projects is one this player plays; caches it.
    bool isPlayTarget();
    // One stretch of global time [from, to), split at each cycle wrap.
    void collectWindow(double from, double to, MPlayWindow& window, bool chase);
    // For those that need events earlier than the next callback brings them.
    void collectUpTo(double time);

    void setOptions(uint32_t options) { options_ = options; }
    uint32_t getOptions() const { return options_; }
    int32_t getTrackCount();
    bool hasTrack(MTrack* track);
    FLock& getLock() { return lock_; }
    TTimedCallback* getCallbackHandle() const { return callback_; }

private:
    // Whether editor solo keeps this event (which has a node) from playing.
    bool editorSoloSkips(const MContext& context, MEvent* event) const;
    void walkAutomation(MEvent* trackEvent, const MContext& context, double from, double to, MPlayWindow& window,
                        bool chase);
    MPlayContext* searchTrack(const MContext& context, MEvent* container, MTrack* track);
    void clearCachedContext();
    void leaveTransport();

    MEvent* playEvent_ = nullptr;          // cached by the play-context test (retained)
    MContext* playContext_ = nullptr;      // cached by the play-context test (retained)
    std::vector<MTrack*> tracks_;          // not counted
    FLock lock_{"FLock"};
    TTimedCallback* callback_ = nullptr;
    bool isClient_ = false;
    bool prepared_ = false; // the last locate produced the first stretch of the play target
    uint32_t options_ = 0;
    MPlayWindow window_;
};

// The track connection that a context's track event holds, or none.
MTrack* trackOfContext(const MContext& context);

} // namespace lumetra
