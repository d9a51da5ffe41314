#pragma once
// The player of the automation tracks: it walks the automation points of a window of
// several seconds ahead of the transport and turns each point into a playback event for
// the straight segment from it to the next point, queued in the point's automation track.

#include "model/MPlayer.h"

#include <vector>

namespace lumetra {

class MAutomationTrack;

class MAutomationPlayer : public MPlayer {
    LUMETRA_DECLARE_CLASS(MAutomationPlayer, MPlayer)
public:
    static constexpr double kLookAhead = 5.0;
    static constexpr double kPeriod = 1.0;

    MAutomationPlayer() = default;
    MAutomationPlayer(const MAutomationPlayer& other) : MPlayer(other) {}

    CmObject* clone() const override { return new MAutomationPlayer(*this); }

    // The one player of automation tracks: made on first use, never destroyed.
    static MAutomationPlayer& instance();
    // Tests: a fresh player (the old one must serve no track).
    static void resetForTesting();
    // The start-up hook "MAutomationPlayer": makes the player. True.
    static bool initialize();
    // The shut-down hook of the same name: stops the player when there is one. It stays, so
    // that nothing holds a player that is gone. True.
    static bool terminate();
    // The player when it was made, else null; makes none.
    static MAutomationPlayer* existing();

    void addTrack(MTrack* track) override;
    void removeTrack(MTrack* track) override;
    // The values that running write passes hold go out first.
    bool prepareLocate(const TTime& position) override;
    // Automation and folder tracks.
    bool acceptsTrack(MEvent* trackEvent) override;
    bool isOwnTrackKind(MEvent* trackEvent) override { return acceptsTrack(trackEvent); }
    double getLookAhead() override { return kLookAhead; }
    double getInterval() override { return kPeriod; }
    // One event per point: from the point to the next one (or holding for a week).
    PEvent* createPlaybackEvent(const MContext& context, MEvent* point) override;
    // Produces what the audio path asked for, then the window as usual.
    void onTimer() override;
    // Tells the tracks how far events exist and takes back what the audio path is done
    // with.
    void afterCollect(MPlayWindow& window) override;

private:
    std::vector<MAutomationTrack*> tracksCopy();

    std::vector<MAutomationTrack*> automationTracks_; // not counted; under the player's lock
};

void registerAutomationPlayerClasses();

} // namespace lumetra
