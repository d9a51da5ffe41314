/*
 * Keeps its own typed list of the connected automation tracks beside the base player's bookkeeping
 * and uses it for the work around collecting. Tracks enter and leave through addTrack and
 * removeTrack, under the player's lock. Points arrive one by one in createPlaybackEvent and leave
 * as PParamEvents. After collecting, afterCollect tells the tracks how far they are prepared and
 * tops up their playback.
 */
#include "model/automation/MAutomationPlayer.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MTrackEvent.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "model/automation/PAutomation.h"
#include "model/playback/PParamEvent.h"
#include "transport/TGTransport.h"

#include <algorithm>
#include <mutex>

namespace lumetra {

namespace {

using Hold = std::lock_guard<FLock>;

MAutomationPlayer*& currentPlayer()
{
    static MAutomationPlayer* player = nullptr;
    return player;
}

} // namespace

MAutomationPlayer& MAutomationPlayer::instance()
{
    // This has to be a reference: assigning through it fills the static, so the next call finds
    // the same player.
    MAutomationPlayer*& player = currentPlayer();
    if (!player)
        player = new MAutomationPlayer;
    return *player;
}

void MAutomationPlayer::resetForTesting()
{
    MAutomationPlayer*& player = currentPlayer();
    if (player)
        player->release();
    player = nullptr;
}

bool MAutomationPlayer::initialize()
{
    instance();
    return true;
}

bool MAutomationPlayer::terminate()
{
    // Asks currentPlayer() rather than instance(), which would create a player just to stop it.
    if (MAutomationPlayer* player = currentPlayer())
        player->stop();
    return true;
}

MAutomationPlayer* MAutomationPlayer::existing() { return currentPlayer(); }

std::vector<MAutomationTrack*> MAutomationPlayer::tracksCopy()
{
    // The copy lets onTimer go through the tracks without holding the player's lock.
    Hold hold(getLock());
    return automationTracks_;
}

void MAutomationPlayer::addTrack(MTrack* track)
{
    auto* automation = dynamic_cast<MAutomationTrack*>(track);
    if (automation) {
        Hold hold(getLock());
        // A track added twice is listed once, so afterCollect serves it once per pass.
        if (std::find(automationTracks_.begin(), automationTracks_.end(), automation) == automationTracks_.end())
            automationTracks_.push_back(automation);
    }
    MPlayer::addTrack(track);
}

void MAutomationPlayer::removeTrack(MTrack* track)
{
    {
        Hold hold(getLock());
        automationTracks_.erase(std::remove(automationTracks_.begin(), automationTracks_.end(), track),
                                automationTracks_.end());
    }
    MPlayer::removeTrack(track);
}

bool MAutomationPlayer::prepareLocate(const TTime& position)
{
    {
        Hold hold(getLock());
        for (MAutomationTrack* track : automationTracks_)
            track->queueWrittenValues();
    }
    const bool done = MPlayer::prepareLocate(position);
    Hold hold(getLock());
    afterCollect(getWindow());
    return done;
}

bool MAutomationPlayer::acceptsTrack(MEvent* event)
{
    if (!event || !event->isTrackEvent())
        return false;
    auto* track = static_cast<MTrackEvent*>(event);
    return track->isAutomationTrack() || track->isFolder();
}

PEvent* MAutomationPlayer::createPlaybackEvent(const MContext& context, MEvent* event)
{
    auto* point = dynamic_cast<MParamEvent*>(event);
    auto* lane = dynamic_cast<MAutomationTrackEvent*>(context.getTrackEvent());
    if (!point || !lane)
        return nullptr;
    auto* p = new PParamEvent(nullptr, lane->getTag(), 0.0, point->getValue());
    p->setFlag(PParamEvent::kTouchFlag, point->isTouched());
    // The delay is added to both ends, so the segment moves as a whole: points at 10.0 and 12.0 s
    // with a delay of 0.05 s play from 10.05 to 12.05.
    const double offset = context.getDelay().convertInto(gSecondsDomain);
    p->setTime(context.localToGlobal(point->getStart()) + offset);
    double nextStart;
    float nextValue;
    if (point->getNextPoint(nextStart, nextValue)) {
        p->setTarget(nextValue);
        p->setEnd(context.localToGlobal(nextStart) + offset);
    } else {
        // After the last point, target equals value, so nothing ramps. The end is a fixed time,
        // not a length counted from the point.
        p->setTarget(point->getValue());
        p->setEnd(MAutomationTrack::kHoldEnd);
    }
    return p;
}

void MAutomationPlayer::onTimer()
{
    double asked = 0.0;
    // One collecting pass serves the furthest request: 3.0 and 7.5 lead to a single
    // collectUpTo(7.5). Zero means that no track asked.
    for (MAutomationTrack* track : tracksCopy())
        asked = std::max(asked, track->getAutomation().takeCatchUpRequest());
    if (asked > 0.0) {
        collectUpTo(asked);
        Hold hold(getLock());
        afterCollect(getWindow());
    }
    MPlayer::onTimer();
}

void MAutomationPlayer::afterCollect(MPlayWindow& window)
{
    for (MAutomationTrack* track : automationTracks_) {
        track->setPreparedUntil(window.position);
        track->getAutomation().takeReturns();
        // MAutomationTrack pushes playback events under this same lock, so topping up cannot
        // interleave with it. The callers here already hold the player's lock, which makes the
        // order player first, then track.
        Hold hold(track->getLock());
        track->getAutomation().topUpPlayback();
    }
}

void registerAutomationPlayerClasses()
{
    registerClass<MAutomationPlayer>(MPlayer::classRecord(), &createDefaultInstance<MAutomationPlayer>);
    static FInitializer startup(&MAutomationPlayer::initialize, "MAutomationPlayer", nullptr, FHookScope::kProgram);
    static FTerminator shutdown(&MAutomationPlayer::terminate, "MAutomationPlayer", FHookScope::kProgram);
}

} // namespace lumetra
