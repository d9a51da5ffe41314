/*
 * Keeps the settings of a grab run for the grabbers that derive from it; by itself it offers one
 * drive and one speed, and starts no run. initDefaults loads drive and speed, and saveSettings
 * writes them back and closes. Settings per track sit in a vector that record() grows on demand,
 * so even a query can add records, and choosing another drive empties it. The listener, the sink
 * and a copy of the destination are owned here.
 */
#include "audio/files/cd/AudioCDGrabber.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "persistence/files/FPath.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace lumetra {

namespace {

std::atomic<AudioCDGrabber*> currentGrabber{nullptr};

constexpr const char* kSection = "AudioCDGrabber";

} // namespace

AudioCDGrabber::AudioCDGrabber() { currentGrabber.store(this, std::memory_order_release); }

AudioCDGrabber::~AudioCDGrabber()
{
    // A failed exchange overwrites its first argument, hence the local copy. When a newer grabber
    // has taken the place, it keeps it.
    AudioCDGrabber* self = this;
    currentGrabber.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    delete listener_;
    delete sink_;
    if (destination_)
        destination_->release();
}

AudioCDGrabber* AudioCDGrabber::current() { return currentGrabber.load(std::memory_order_acquire); }

bool AudioCDGrabber::initDefaults()
{
    int32_t drive = 0;
    int32_t speed = -1;
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        if (!section->lookupInt("Drive", drive))
            drive = 0;
        if (!section->lookupInt("Speed", speed))
            speed = -1;
    }
    // A real index differs from -1, so selectDrive does not return early for an unchanged drive
    // and clears the records.
    drive_ = -1;
    const bool selected = selectDrive(drive);
    const int32_t count = getSpeedCount();
    // The stored speed counts only if the stored drive was accepted: with 3 speeds, 1 stays 1,
    // while 3, -1 or a refused drive gives 2.
    setSpeed(selected && speed >= 0 && speed < count ? speed : count - 1);
    open_ = true;
    return true;
}

void AudioCDGrabber::saveSettings()
{
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        section->setInt("Drive", getDrive());
        section->setInt("Speed", getSpeed());
    }
    open_ = false;
}

bool AudioCDGrabber::selectDrive(int32_t index)
{
    if (index >= getDriveCount())
        return false;
    if (index == drive_)
        return true;
    drive_ = index;
    // Selections, ranges and names belong to the previous drive's disc. Choosing the same drive
    // again keeps them.
    tracks_.clear();
    return true;
}

bool AudioCDGrabber::getDriveName(int32_t, CmStr&) { return false; }

int32_t AudioCDGrabber::findDrive(const char* text)
{
    int32_t number = -1;
    if (!text || std::sscanf(text, "%d", &number) != 1)
        return -1;
    return number;
}

int32_t AudioCDGrabber::getSpeedRate(int32_t) { return 4; }

void AudioCDGrabber::setSpeed(int32_t) {}

int32_t AudioCDGrabber::getTrackLength(int32_t) { return 0; }

int32_t AudioCDGrabber::getTrackAddress(int32_t) { return 0; }

AudioCDGrabber::TrackRecord& AudioCDGrabber::record(int32_t track)
{
    // Asked for track 4 with no records, this makes five, the first four with defaults. Growth can
    // move the vector, so a reference must not be kept across a call for another track.
    const size_t index = size_t(std::max(track, 0));
    if (index >= tracks_.size())
        tracks_.resize(index + 1);
    return tracks_[index];
}

void AudioCDGrabber::setGrabStart(int32_t track, int32_t sector) { record(track).grabStart = sector; }

void AudioCDGrabber::setGrabLength(int32_t track, int32_t sectors) { record(track).grabLength = sectors; }

void AudioCDGrabber::resetGrabRange(int32_t track)
{
    TrackRecord& r = record(track);
    r.grabStart = 0;
    r.grabLength = -1;
}

int32_t AudioCDGrabber::getGrabStart(int32_t track) { return record(track).grabStart; }

int32_t AudioCDGrabber::getGrabLength(int32_t track)
{
    const int32_t length = record(track).grabLength;
    return length == -1 ? getTrackLength(track) : length;
}

void AudioCDGrabber::setTrackName(int32_t track, const char* name) { record(track).name = name ? name : ""; }

bool AudioCDGrabber::getTrackName(int32_t track, CmStr& name)
{
    const TrackRecord& r = record(track);
    if (!r.name.isEmpty()) {
        name = r.name;
        return true;
    }
    CmStr base;
    if (destination_)
        destination_->getBaseName(base);
    // Track 0 gives " 01", alone when there is no destination. 16 bytes hold the space, the
    // longest int and the terminator.
    char number[16];
    std::snprintf(number, sizeof number, " %02d", track + 1);
    name = base;
    name.append(number);
    return true;
}

bool AudioCDGrabber::isAudioTrack(int32_t) { return true; }

void AudioCDGrabber::setTrackSelected(int32_t track, bool selected) { record(track).selected = selected; }

int32_t AudioCDGrabber::selectAllTracks(bool selected)
{
    // Only existing records change; a track without one starts unselected when its record is made.
    for (TrackRecord& r : tracks_)
        r.selected = selected;
    return int32_t(tracks_.size());
}

bool AudioCDGrabber::isTrackSelected(int32_t track) { return record(track).selected; }

bool AudioCDGrabber::hasSelectedTracks()
{
    return std::any_of(tracks_.begin(), tracks_.end(), [](const TrackRecord& r) { return r.selected; });
}

int32_t AudioCDGrabber::countSelectedTracks()
{
    return int32_t(std::count_if(tracks_.begin(), tracks_.end(), [](const TrackRecord& r) { return r.selected; }));
}

void AudioCDGrabber::setDestination(const FNPath& path)
{
    // Copied before the release, since path may refer to the very destination held.
    auto* copy = new FNPath(path);
    if (destination_)
        destination_->release();
    destination_ = copy;
}

void AudioCDGrabber::stop() { setFlag(kStopRequested, true); }

void AudioCDGrabber::setListener(AudioCDGrabListener* listener)
{
    if (listener == listener_)
        return;
    delete listener_;
    listener_ = listener;
}

void AudioCDGrabber::setSink(AudioCDGrabSink* sink)
{
    if (sink == sink_)
        return;
    delete sink_;
    sink_ = sink;
}

void registerAudioCDGrabberClasses() { registerClass<AudioCDGrabber>(CmObject::classRecord(), nullptr); }

} // namespace lumetra
