#include "zovhost/deck/ZOVJackTransport.h"

#include "engine/EngineCalls.h"
#include "foundation/object/RealTimeGuard.h"
#include "foundation/settings/FDefaultPool.h"
#include "model/MModelServices.h"
#include "platform/audio/AudioHardware.h"
#include "platform/audio/SystemAudio.h"
#include "transport/TGTransport.h"
#include "transport/TRefClock.h"
#include "transport/TSignatureMap.h"
#include "transport/TTempoMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace lumetra {

namespace {

constexpr double kQuarterTicks = ZOVTimebaseMaps::kWhole / 4.0;
// The maps are copied this far past the transport's position, at least.
constexpr double kCopiedSeconds = 600.0;
constexpr size_t kMaxSamples = size_t(1) << 21;
constexpr size_t kMaxSignatures = 4096;
// How often a timebase master copies the maps again (they change while the user edits).
constexpr double kPublishInterval = 1.0;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool settingOn(const char* key, bool fallback)
{
    int32_t value = fallback ? 1 : 0;
    FDefaultPool::lookupInt(ZOVJackTransport::kSection, key, value);
    return value != 0;
}

void showText(const char* text)
{
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        device->showMessage(text);
}

// JACK's playback latency of the device's outputs in frames: its own latency and its period.
uint32_t playbackLatency(audio::JackAudio& jack, uint32_t period)
{
    uint32_t latency = 0;
    uint32_t size = sizeof latency;
    if (audio::deviceGetProperty(jack.device(), 0, false, audio::kDeviceLatency, &size, &latency) != 0)
        latency = 0;
    return latency + period;
}

// When the frame written `frames` after the period `state` read is heard (ns, the host
// clock): frame F is written in the period whose graph frame is G and heard the playback
// latency after it. Frames ahead at the nominal rate; the engine places the start by the
// graph frame it is also given, so the time only names the start.
double heardAfter(audio::JackAudio& jack, const audio::JackTransportState& state, int64_t frames)
{
    const double ahead = double(frames) + double(playbackLatency(jack, state.period));
    return double(state.hostTime) + ahead * 1e9 / double(state.rate);
}

// Tells the engine the frame on the server's clock at which a start for `heard` (ns) is heard,
// `frames` past the state's period, and answers that time in seconds.
double startOnJacksLine(audio::JackAudio& jack, const audio::JackTransportState& state, int64_t frames)
{
    // On the line as it is now: it may have moved since the state's period was read.
    const jack::JackFrameClock* clock = jack.frameClock();
    const double heard = heardAfter(jack, state, frames) + (clock ? clock->heldMoves() - state.heldMoves : 0.0);
    engineSetStartFrame(heard, state.graphFrame + uint64_t(frames) + playbackLatency(jack, state.period));
    return heard * 1e-9;
}

// The frame clock whose held line the transport's clock follows (never destroyed).
std::atomic<const jack::JackFrameClock*> gLineClock{nullptr};

double heldLineMoves()
{
    const jack::JackFrameClock* clock = gLineClock.load(std::memory_order_acquire);
    return clock ? clock->heldMoves() * 1e-9 : 0.0;
}

} // namespace

// --- The maps --------------------------------------------------------------------------------

std::unique_ptr<ZOVTimebaseMaps> ZOVTimebaseMaps::copy(const TTempoMap* tempo, const TSignatureMap* signature,
                                                       double seconds)
{
    auto maps = std::make_unique<ZOVTimebaseMaps>();
    const double endTicks = tempo ? tempo->secondsToTicks(std::max(seconds, 0.0)) : seconds * kQuarterTicks * 2.0;
    const size_t count = std::clamp<size_t>(size_t(std::max(endTicks, 0.0) / kStep) + 2, 2, kMaxSamples);
    maps->tempo_.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double ticks = double(i) * kStep;
        maps->tempo_.push_back({tempo ? tempo->ticksToSeconds(ticks) : ticks / (kQuarterTicks * 2.0),
                                tempo ? double(tempo->getTempoAtTicks(ticks)) : 120.0});
    }
    TBarPosition at;
    int32_t tick = 0;
    while (signature && maps->signatures_.size() < kMaxSignatures && signature->getBarPosition(tick, at)) {
        TBarPosition start = at;
        if (at.signaturePosition != tick)
            signature->getBarPosition(at.signaturePosition, start);
        maps->signatures_.push_back({at.signaturePosition, start.bar, at.numerator, at.denominator});
        if (at.nextChange == INT32_MAX || at.nextChange <= tick)
            break;
        tick = at.nextChange;
    }
    if (maps->signatures_.empty())
        maps->signatures_.push_back({0, 0, 4, 4});
    return maps;
}

double ZOVTimebaseMaps::ticksAt(double seconds) const noexcept
{
    if (tempo_.empty() || !(seconds > 0.0))
        return 0.0;
    // The last sample at or before the time.
    const auto after = std::upper_bound(tempo_.begin(), tempo_.end(), seconds,
                                        [](double s, const Sample& sample) { return s < sample.seconds; });
    const size_t i = size_t(after - tempo_.begin()) - 1;
    const Sample& from = tempo_[i];
    if (i + 1 < tempo_.size()) {
        const double span = tempo_[i + 1].seconds - from.seconds;
        return (double(i) + (span > 0.0 ? (seconds - from.seconds) / span : 0.0)) * kStep;
    }
    return double(i) * kStep + (seconds - from.seconds) * from.bpm / 60.0 * kQuarterTicks;
}

void ZOVTimebaseMaps::barPosition(double seconds, audio::JackBarPosition& position) const noexcept
{
    const double ticks = ticksAt(seconds);
    const int64_t whole = int64_t(std::floor(ticks + 1e-6));
    const auto after = std::upper_bound(signatures_.begin(), signatures_.end(), whole,
                                        [](int64_t t, const Signature& s) { return t < s.tick; });
    const Signature& s = after == signatures_.begin() ? signatures_.front() : *(after - 1);
    const TSignatureLengths lengths = signatureLengths(s.numerator, s.denominator);
    const int64_t into = std::max<int64_t>(whole - s.tick, 0);
    const int64_t bars = into / lengths.bar;
    const int64_t barStart = s.tick + bars * lengths.bar;
    const int64_t beat = (whole - barStart) / lengths.beat;
    position.bar = int32_t(s.bar + bars + 1);
    position.beat = int32_t(beat + 1);
    position.tick = int32_t(whole - barStart - beat * lengths.beat);
    position.barStartTick = double(barStart);
    position.beatsPerBar = float(lengths.bar / lengths.beat);
    position.beatType = float(kWhole / lengths.beat);
    position.ticksPerBeat = double(lengths.beat);
    // JACK counts its tempo in beats of the beat type; the map in quarters.
    const size_t i = std::min(size_t(std::max(ticks, 0.0) / kStep), tempo_.size() - 1);
    position.beatsPerMinute = tempo_[i].bpm * kQuarterTicks / double(lengths.beat);
}

// --- The link --------------------------------------------------------------------------------

ZOVJackTransport& ZOVJackTransport::instance()
{
    static ZOVJackTransport* link = new ZOVJackTransport; // JACK's threads may outlive exit
    return *link;
}

audio::JackAudio* ZOVJackTransport::jackDevice()
{
    audio::JackAudio* jack = audio::systemJack();
    char name[33] = {};
    if (!jack || !jack->present() || !engineGetCurrentDriverName(name) || std::strcmp(name, "JACK") != 0)
        return nullptr;
    return jack;
}

bool ZOVJackTransport::drives() { return settingOn(kDriveKey, true); }

bool ZOVJackTransport::timebaseWanted() { return settingOn(kTimebaseKey, false); }

uint64_t ZOVJackTransport::frameOf(double seconds) const
{
    return seconds > 0.0 ? uint64_t(std::llround(seconds * double(rate_.load(std::memory_order_relaxed)))) : 0;
}

void ZOVJackTransport::idle(bool following)
{
    audio::JackAudio* jack = jackDevice();
    jack_.store(jack, std::memory_order_release);
    // The transport's clock keeps to the line the engine's and JACK MIDI's host times come
    // from: where the server's timing moves under a take, the notes played stay on the frames
    // the audio of their moment is on.
    const jack::JackFrameClock* clock = jack ? jack->frameClock() : nullptr;
    if (gLineClock.exchange(clock, std::memory_order_acq_rel) != clock)
        if (TRefClock* reference = TGTransport::instance().getRefClock())
            reference->followLine(clock ? &heldLineMoves : nullptr);
    drive_.store(jack && drives(), std::memory_order_release);
    if (!registered_) {
        TGTransport::instance().addClient(this);
        registered_ = true;
    }
    keepTimebase(jack);
    // Following, JACK's starts and locates wait in "Starting" for the program (below).
    audio::JackAudio* holding = jack && following ? jack : nullptr;
    if (holding_ != holding) {
        if (holding_)
            holding_->holdStarts(false);
        if (holding)
            holding->holdStarts(true);
        holding_ = holding;
    }
    if (jack) {
        if (const audio::JackTransportState state = jack->transportState(); state.valid && state.rate > 0)
            rate_.store(state.rate, std::memory_order_relaxed);
    }
    keepCycleJump(jack, following);
    // Leading JACK, the engine keeps to JACK's frames through periods its client was left out
    // of; following, a relock below mends the same.
    const bool leading = jack && !following && drive_.load(std::memory_order_acquire);
    engineSetFollowDeviceFrames(leading);
    if (leading)
        keepMasterOnFrame(*jack);
    else
        engineSetOutsideFrames(nullptr, nullptr);
    if (!jack || !following) {
        if (following_ && locked_.load())
            showText("Idle");
        following_ = false;
        locked_.store(false);
        stopsSeen_ = TGTransport::instance().stopRequests();
        return;
    }
    const audio::JackTransportState state = jack->transportState();
    if (!state.valid || state.rate == 0)
        return;
    if (!following_) {
        following_ = true;
        wasRolling_ = false;
        stoppedFrame_ = UINT64_MAX;
        showText("Idle");
    }
    follow(*jack, state);
}

void ZOVJackTransport::forget()
{
    engineSetOutsideFrames(nullptr, nullptr);
    audio::JackAudio* jack = jack_.exchange(nullptr, std::memory_order_acq_rel);
    drive_.store(false, std::memory_order_release);
    if (gLineClock.exchange(nullptr, std::memory_order_acq_rel))
        if (TRefClock* reference = TGTransport::instance().getRefClock())
            reference->followLine(nullptr);
    jumpsOnLine_.store(false, std::memory_order_release);
    if (holding_)
        holding_->holdStarts(false);
    holding_ = nullptr;
    if (jumping_)
        jumping_->setCycleJump(0, 0);
    jumping_ = nullptr;
    if (master_ && jack)
        jack->setTimebase(nullptr);
    master_ = false;
    following_ = false;
    locked_.store(false, std::memory_order_release);
}

void ZOVJackTransport::keepCycleJump(audio::JackAudio* jack, bool following)
{
    // Driving JACK without following it, the device makes the cycle's jumps on JACK's line;
    // a follower's JACK waits in "Starting" for it at each jump instead, and is cued there.
    TGTransport& transport = TGTransport::instance();
    const bool jumps = jack && !following && drive_.load(std::memory_order_acquire) && transport.isCycleOn();
    const uint64_t left = jumps ? frameOf(transport.getLeftLocator().convertInto(gSecondsDomain)) : 0;
    const uint64_t right = jumps ? frameOf(transport.getRightLocator().convertInto(gSecondsDomain)) : 0;
    // The device makes no jump of a pass of three periods or less (see setCycleJump): the
    // wrap locates JACK then.
    const uint64_t period = jack ? jack->transportState().period : 0;
    audio::JackAudio* jumping = right > left + 3 * period ? jack : nullptr;
    if (jumping_ && jumping_ != jumping)
        jumping_->setCycleJump(0, 0);
    if (jumping)
        jumping->setCycleJump(left, right);
    jumping_ = jumping;
    jumpsOnLine_.store(jumping != nullptr, std::memory_order_release);
}

void ZOVJackTransport::follow(audio::JackAudio& jack, const audio::JackTransportState& state)
{
    TGTransport& transport = TGTransport::instance();
    const double rate = double(state.rate);
    const uint64_t stops = transport.stopRequests();
    const bool stopAsked = stops != stopsSeen_;
    const int32_t playing = transport.getPlayState();
    const bool resting = playing != TGTransport::kStarting && playing != TGTransport::kRunning;
    // A stop is taken once the transport has come to rest with it (it may still be on its
    // way to the transport's thread, or have been taken there for the follower's own).
    if (!(state.starting || state.rolling) || resting)
        stopsSeen_ = stops;
    if (state.starting || state.rolling) {
        if (stopAsked && resting && drive_.load(std::memory_order_acquire)) {
            // The program's stop while the transport rests to cue for JACK reached no client:
            // it goes to JACK from here, and the cue is given up.
            jack.stopTransport();
            stopping_ = true;
            stoppingSince_ = state.periods;
            cueFrame_ = UINT64_MAX;
            cuedFor_ = UINT64_MAX;
            heldFrame_ = UINT64_MAX;
            relocking_ = false;
            return;
        }
        if (stopAsked && resting) {
            // Not driving JACK, the program's stop stops the program alone: as a follower of
            // timecode that keeps coming, it goes idle and locks onto the rolling JACK again
            // once it has rested (below), cued where JACK is then.
            locked_.store(false, std::memory_order_release);
            showText("Idle");
            cueFrame_ = UINT64_MAX;
            cuedFor_ = UINT64_MAX;
            heldFrame_ = UINT64_MAX;
            restingFrom_ = UINT64_MAX;
            relocking_ = false;
            return;
        }
        // Until JACK has stopped, nothing is cued again (a stop sent to JACK waits a bounded
        // time, should another client have started JACK again at once).
        const uint64_t wait = uint64_t(std::ceil(kStopWait * rate)) / std::max<uint32_t>(state.period, 1);
        if (stopping_ && state.periods < stoppingSince_ + wait)
            return;
        stopping_ = false;
    }
    if (state.starting) {
        followStart(jack, state);
        return;
    }
    if (state.rolling) {
        const int64_t offset = int64_t(state.frame) - int64_t(state.graphFrame);
        heldFrame_ = UINT64_MAX;
        cuedFor_ = UINT64_MAX;
        if (wasRolling_ && offset == lockOffset_ && !relocking_) {
            const int32_t play = transport.getPlayState();
            if (play == TGTransport::kStarting || play == TGTransport::kRunning) {
                restingFrom_ = UINT64_MAX;
                if (!leftJack(jack, state))
                    return;
                // The engine dropped out and plays off JACK's frames: locked again as after a locate.
                relocks_.push_back(mismatch_);
                ++relockCounts_.engineLeft;
                relockCounts_.lastMismatch = mismatch_;
            } else {
                // A transport at rest for a while here did not start with JACK (its held start
                // came too late, and it was cued again): it starts on JACK's line as from a
                // stop. Its own start may still be on the way meanwhile.
                if (restingFrom_ == UINT64_MAX || transport.isBusy())
                    restingFrom_ = state.frame;
                if (state.frame < restingFrom_ + uint64_t(std::ceil(kFollowLead * rate)))
                    return;
                ++relockCounts_.atRest;
            }
        } else if (!relocking_) {
            ++relockCounts_.offLine;
        }
        restingFrom_ = UINT64_MAX;
        // Rolling where the program did not start it (JACK rolled without waiting for the
        // device, or the engine left its frames): the transport comes to rest first and
        // starts from there on JACK's line as from a stop.
        const int32_t play = transport.getPlayState();
        if (play == TGTransport::kStarting || play == TGTransport::kRunning) {
            if (!relocking_)
                transport.followerStop();
            relocking_ = true;
            cueFrame_ = UINT64_MAX;
            lockOffset_ = offset;
            wasRolling_ = true;
            return;
        }
        relocking_ = true;
        lockOffset_ = offset;
        wasRolling_ = true;
        // A whole number of periods ahead, on JACK's frame line: frame F is written in the
        // period whose graph frame is G, and heard the playback latency after it, which is
        // when the transport is to be at F. The transport is cued there first and started
        // only once it is, so that a slow cue never leaves the start in the past; a cue that
        // took too long is made again further on.
        const uint64_t period = std::max<uint32_t>(state.period, 1);
        auto periodsOf = [&](double seconds) {
            return (uint64_t(std::ceil(seconds * rate)) + period - 1) / period * period;
        };
        if (cueFrame_ == UINT64_MAX || cueFrame_ < state.frame + periodsOf(kStartMargin) ||
            (cueFrame_ - state.frame) % period != 0) {
            cueFrame_ = state.frame + periodsOf(kFollowLead);
            transport.followerLocate(TTime(gSecondsDomain, double(cueFrame_) / rate));
            // Locked from here: the run follows a rolling JACK while its start is cued.
            locked_.store(true, std::memory_order_release);
            return;
        }
        if (play != TGTransport::kLocated ||
            std::llround(transport.getPositionSeconds() * rate) != int64_t(cueFrame_))
            return; // still cueing
        relocking_ = false;
        const uint64_t frame = cueFrame_;
        cueFrame_ = UINT64_MAX;
        const double heard = startOnJacksLine(jack, state, int64_t(frame - state.frame));
        transport.syncLocate(heard, TTime(gSecondsDomain, double(frame) / rate), true);
        startFrame_ = frame;
        ++lockedStarts_;
        mismatches_ = 0;
        locked_.store(true, std::memory_order_release);
        stoppedFrame_ = UINT64_MAX;
        showText("Lock");
        return;
    }
    cueFrame_ = UINT64_MAX;
    heldFrame_ = UINT64_MAX;
    cuedFor_ = UINT64_MAX;
    relocks_.clear();
    relocking_ = false;
    stopping_ = false;
    if (wasRolling_) {
        // JACK stopped: the transport stops as its Stop does (a take ends).
        wasRolling_ = false;
        locked_.store(false, std::memory_order_release);
        stoppedFrame_ = state.frame;
        transport.followerStop();
        showText("Idle");
        return;
    }
    if (state.frame != stoppedFrame_) {
        if (stoppedFrame_ != UINT64_MAX || transport.getPositionSeconds() * rate != double(state.frame))
            transport.followerLocate(TTime(gSecondsDomain, double(state.frame) / rate));
        stoppedFrame_ = state.frame;
    }
}

void ZOVJackTransport::followStart(audio::JackAudio& jack, const audio::JackTransportState& state)
{
    // JACK starts, or was located while rolling, and waits for its slow-sync clients: the
    // device holds it there until the transport is cued at JACK's frame and its start is set
    // for a period, the one JACK then rolls from. So the program plays JACK's frames from the
    // first one JACK rolls with.
    TGTransport& transport = TGTransport::instance();
    const double rate = double(state.rate);
    const uint64_t period = std::max<uint32_t>(state.period, 1);
    const uint64_t frame = state.frame;
    cueFrame_ = UINT64_MAX;
    relocking_ = false;
    if (heldFrame_ == frame) {
        // Held already: JACK rolls from the held period, or, should another client keep it
        // starting past that (or the hold came too late), the start is made again.
        if (state.graphFrame < heldAt_)
            return;
        heldFrame_ = UINT64_MAX;
    }
    const int32_t play = transport.getPlayState();
    const bool moving = play == TGTransport::kStarting || play == TGTransport::kRunning;
    // The program's own start that JACK is held for (it drives JACK) rolls as it is.
    if (moving && masterFrame_.load(std::memory_order_acquire) == frame && heldFrame_ == UINT64_MAX &&
        masterAt_.load(std::memory_order_acquire) > state.graphFrame) {
        hold(frame, masterAt_.load(std::memory_order_acquire));
        return;
    }
    heldFrame_ = UINT64_MAX;
    if (play != TGTransport::kLocated || std::llround(transport.getPositionSeconds() * rate) != int64_t(frame)) {
        // Cued once (again only if something located the transport elsewhere meanwhile); a
        // moving transport stops first, a take ending there. The stop and the locate are the
        // follower's (the play state read here may be behind a start still queued, whose
        // stop would otherwise go to JACK).
        if (cuedFor_ != frame || play == TGTransport::kLocated) {
            cuedFor_ = frame;
            transport.followerLocate(TTime(gSecondsDomain, double(frame) / rate));
        }
        locked_.store(true, std::memory_order_release); // the run follows JACK while it cues
        return;
    }
    cuedFor_ = UINT64_MAX;
    // Whole periods ahead, far enough for the start to reach the engine and the hold the
    // server's sync callback in time.
    const uint64_t ahead =
        std::max<uint64_t>((uint64_t(std::ceil(kStartMargin * rate)) + period - 1) / period, kHoldPeriods) * period;
    const uint64_t at = state.graphFrame + ahead;
    jack.holdStart(at, frame);
    const double heard = startOnJacksLine(jack, state, int64_t(ahead));
    transport.syncLocate(heard, TTime(gSecondsDomain, double(frame) / rate), true);
    hold(frame, at);
}

void ZOVJackTransport::hold(uint64_t frame, uint64_t graphFrame)
{
    // Rolling from the held period, JACK's frame runs `frame - graphFrame` ahead of its clock.
    heldFrame_ = frame;
    heldAt_ = graphFrame;
    lockOffset_ = int64_t(frame) - int64_t(graphFrame);
    wasRolling_ = true;
    startFrame_ = frame;
    ++lockedStarts_;
    mismatches_ = 0;
    stoppedFrame_ = UINT64_MAX;
    locked_.store(true, std::memory_order_release);
    showText("Lock");
}

bool ZOVJackTransport::leftJack(audio::JackAudio& jack, const audio::JackTransportState& state)
{
    // In the period JACK reports frame J the engine writes J: its play position is J less
    // the playback latency. Checked only while it plays on from its start, outside a cycle
    // (whose jumps relocate JACK anyway) and a take (which a relock would end).
    TGTransport& transport = TGTransport::instance();
    const uint64_t period = std::max<uint32_t>(state.period, 1);
    if (transport.getPlayState() != TGTransport::kRunning || transport.isCycleOn() || transport.isPunchedIn() ||
        state.frame < startFrame_ + 2 * period) {
        mismatches_ = 0;
        return false;
    }
    // JACK's frame and the engine's position of one finished period: a reading while the
    // process callback runs pairs the period it has begun with the engine's last one.
    if (jack.insideCycle())
        return false;
    const audio::JackTransportState finished = jack.transportState();
    const int64_t played = int64_t(engineGetPlayPosition());
    if (jack.insideCycle() || jack.transportState().periods != finished.periods)
        return false;
    const int64_t mismatch = int64_t(finished.frame) - (played + int64_t(playbackLatency(jack, finished.period)));
    if (mismatch == 0) {
        // Back on JACK's frame: the relocks so far mended what they were for, and a later slip
        // of the same size (the next left-out period) is relocked for again.
        mismatches_ = 0;
        relocks_.clear();
        return false;
    }
    // Only the same mismatch over several periods counts.
    if (finished.periods == mismatchPeriods_)
        return false;
    mismatchPeriods_ = finished.periods;
    mismatches_ = mismatches_ > 0 && mismatch == mismatch_ ? mismatches_ + 1 : 1;
    mismatch_ = mismatch;
    if (mismatches_ < kMismatchPeriods)
        return false;
    mismatches_ = 0;
    // A mismatch a relock did not mend is not the engine's slip but how it counts here:
    // relocking again would only break the playback over and over.
    return std::find(relocks_.begin(), relocks_.end(), mismatch) == relocks_.end() && relocks_.size() < kMaxRelocks;
}

void ZOVJackTransport::keepMasterOnFrame(audio::JackAudio& jack)
{
    // The engine skips the periods its client was left out of at once; a period it ran late
    // in may show it a period further than it was. So while the play runs on from its start,
    // outside a cycle (whose jumps JACK makes on the same frames) and a take, each block
    // compares the song with JACK's frame of its own period and moves it back onto the
    // distance the roll settled at in that block (not a relock: the play goes on).
    TGTransport& transport = TGTransport::instance();
    const audio::JackTransportState state = jack.transportState();
    const bool keep = state.valid && state.rolling && transport.getPlayState() == TGTransport::kRunning &&
                      !transport.isCycleOn() && !transport.isPunchedIn();
    engineSetOutsideFrames(keep ? &ZOVJackTransport::outsideFrame : nullptr, keep ? this : nullptr);
}

bool ZOVJackTransport::outsideFrame(void* context, EngineOutsideFrame& frame) noexcept
{
    const audio::JackAudio* jack = static_cast<ZOVJackTransport*>(context)->jack_.load(std::memory_order_acquire);
    audio::JackTransportState state;
    if (!jack || !jack->tryTransportState(state))
        return false;
    frame.rolling = state.valid && state.rolling;
    frame.deviceFrame = uint32_t(state.graphFrame);
    frame.frame = int64_t(state.frame);
    return true;
}

void ZOVJackTransport::keepTimebase(audio::JackAudio* jack)
{
    const bool want = jack && timebaseWanted();
    if (!want) {
        if (master_ && jack)
            jack->setTimebase(nullptr);
        master_ = false;
        return;
    }
    const double now = steadySeconds();
    if (!master_ || now - publishedAt_ >= kPublishInterval)
        publishMaps();
    if (!master_)
        master_ = jack->setTimebase(this);
    // Copies retired two periods ago are no longer read by any callback.
    const uint64_t periods = jack->transportState().periods;
    while (!retired_.empty() && retired_.front().first + 2 < periods)
        retired_.pop_front();
}

void ZOVJackTransport::publishMaps()
{
    TGTransport& transport = TGTransport::instance();
    const double until = std::max(kCopiedSeconds, transport.getPositionSeconds() * 2.0 + 60.0);
    std::unique_ptr<const ZOVTimebaseMaps> fresh =
        ZOVTimebaseMaps::copy(transport.getTempoMap(), transport.getSignatureMap(), until);
    maps_.store(fresh.get(), std::memory_order_release);
    if (current_) {
        audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
        retired_.emplace_back(jack ? jack->transportState().periods : 0, std::move(current_));
    }
    current_ = std::move(fresh);
    publishedAt_ = steadySeconds();
}

bool ZOVJackTransport::barPosition(uint64_t frame, uint32_t rate, audio::JackBarPosition& position) noexcept
{
    RealTimeSection realTime;
    const ZOVTimebaseMaps* maps = maps_.load(std::memory_order_acquire);
    if (!maps || rate == 0)
        return false;
    maps->barPosition(double(frame) / double(rate), position);
    return true;
}

// --- The program as master (the transport's thread) ------------------------------------------

bool ZOVJackTransport::start()
{
    audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
    // A start the follower made (or one JACK already rolls for) is JACK's own: JACK may have
    // stopped meanwhile, and starting it again would lose that stop.
    if (TGTransport::instance().isFollowerRequest() || !drive_.load(std::memory_order_acquire) || !jack)
        return true;
    const audio::JackTransportState state = jack->transportState();
    if (state.rolling || state.starting)
        return true;
    jack->locateTransport(frameOf(TGTransport::instance().getPositionSeconds()));
    jack->startTransport();
    return true;
}

double ZOVJackTransport::alignStart(double clockSeconds)
{
    audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
    if (!drive_.load(std::memory_order_acquire) || !jack)
        return clockSeconds;
    const audio::JackTransportState state = jack->transportState();
    // A start JACK rolls for already is the follower's.
    if (!state.valid || state.rate == 0 || state.rolling || state.starting)
        return clockSeconds;
    // The first period whose write is heard no earlier than the start asked for.
    const int64_t period = std::max<uint32_t>(state.period, 1);
    const double latency = double(playbackLatency(*jack, state.period));
    const double written = (clockSeconds * 1e9 - double(state.hostTime)) * double(state.rate) * 1e-9 - latency;
    const int64_t periods = std::max<int64_t>(int64_t(std::ceil(written / double(period) - 1e-9)), kHoldPeriods);
    const uint64_t at = state.graphFrame + uint64_t(periods * period);
    jack->holdStart(at);
    // A follower of JACK takes this start as the one JACK rolls for.
    masterAt_.store(at, std::memory_order_release);
    masterFrame_.store(frameOf(TGTransport::instance().getPositionSeconds()), std::memory_order_release);
    return startOnJacksLine(*jack, state, periods * period);
}

bool ZOVJackTransport::stop()
{
    audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
    // The follower's own stop, as it cues where JACK was located, goes to JACK no further.
    if (TGTransport::instance().isFollowerRequest() || !drive_.load(std::memory_order_acquire) || !jack)
        return true;
    const audio::JackTransportState state = jack->transportState();
    if (state.rolling || state.starting)
        jack->stopTransport();
    return true;
}

bool ZOVJackTransport::locate(const TTime& position)
{
    audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
    if (!drive_.load(std::memory_order_acquire) || !jack)
        return true;
    // The follower's own locate, to where JACK already is.
    if (TGTransport::instance().isFollowerRequest())
        return true;
    jack->locateTransport(frameOf(position.convertInto(TTimeDomain())));
    return true;
}

void ZOVJackTransport::setLocators(const TTime& left, const TTime&)
{
    left_.store(left.convertInto(TTimeDomain()), std::memory_order_relaxed);
}

bool ZOVJackTransport::cycleWrapped()
{
    audio::JackAudio* jack = jack_.load(std::memory_order_acquire);
    // The device made this jump on JACK's line already.
    if (jumpsOnLine_.load(std::memory_order_acquire))
        return true;
    if (drive_.load(std::memory_order_acquire) && jack)
        jack->locateTransport(frameOf(left_.load(std::memory_order_relaxed)));
    return true;
}

} // namespace lumetra
