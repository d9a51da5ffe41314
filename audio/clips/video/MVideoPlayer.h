#pragma once
// Video does not stream tick by tick: the video player makes, in one go, a playback
// segment for every video event within a week after the play time, and the video device
// plays that list against the transport by itself. So no transport notification changes
// what it has: stop, start, locate and the locators are answered and ignored, and the
// player asks for no timed callback.

#include "model/MPlayer.h"
#include "model/playback/PEvent.h"

namespace lumetra {

// One video event to play: the clip (retained) as source, the global start, the length
// (never below 0) and the position in the clip at which playing begins, all in seconds.
class PVideoSegment : public PEvent {
    LUMETRA_DECLARE_CLASS(PVideoSegment, PEvent)
public:
    PVideoSegment() = default;
    PVideoSegment(const PVideoSegment& other) = default;
    CmObject* clone() const override { return new PVideoSegment(*this); }
};

class MVideoPlayer : public MPlayer {
    LUMETRA_DECLARE_CLASS(MVideoPlayer, MPlayer)
public:
    static constexpr double kWindowLength = 604800.0; // one week

    // The process's player, made by the start-up hook; null before it and after shut-down.
    static MVideoPlayer* getInstance();
    static bool startUp();
    static bool shutDown();

    bool start() override { return true; }
    bool stop() override { return true; }
    bool locate(const TTime&) override { return true; }
    bool prepareLocate(const TTime&) override { return true; }
    void setLocators(const TTime&, const TTime&) override {}

    // Track events of class "MVideoTrackEvent".
    bool acceptsTrack(MEvent* trackEvent) override;
    bool isOwnTrackKind(MEvent* trackEvent) override { return acceptsTrack(trackEvent); }
    double getLookAhead() override { return kWindowLength; }
    double getInterval() override { return 0.0; }
    // A new PVideoSegment for a video event (one reference for the caller); none for
    // anything else.
    PEvent* createPlaybackEvent(const MContext& context, MEvent* event) override;
    // Queues into the track a segment for every video event of its node that is still to
    // be seen in the week from `time` (seconds of play time): those that start in the
    // week and those that started before it and still run. Nothing while the track's
    // project is not the play target.
    void fillTrack(MTrack* track, double time);
};

void registerVideoPlayerClasses();

} // namespace lumetra
