/*
 * Keeps an audio clip's sample rate, length and markers, and notes where its audio last changed
 * length. An accepted rate also sets the time domain, so the two stay in step. audioLengthChanged
 * records the range and raises a change flag, and getChangedRange answers while that flag is set.
 */
#include "project/tracks/audio/PAudioClip.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"
#include "transport/TTimeDomain.h"

namespace lumetra {

PAudioClip::PAudioClip() : PMediaDescriptor(nullptr) { setSampleRate(sampleRate_); }

PAudioClip::PAudioClip(FNPath* path) : PMediaDescriptor(path) { setSampleRate(sampleRate_); }

PAudioClip::PAudioClip(const PAudioClip& other)
    : PMediaDescriptor(other), sampleRate_(other.sampleRate_), length_(other.length_), markers_(other.markers_)
{
    setSampleRate(sampleRate_);
}

bool PAudioClip::setLength(int64_t frames)
{
    if (frames < 0)
        return false;
    length_ = frames;
    return true;
}

void PAudioClip::setSampleRate(double rate)
{
    // NaN, 0 and negative rates are ignored, and the earlier rate and domain stay.
    if (!(rate > 0.0))
        return;
    sampleRate_ = rate;
    setDomain(TTimeDomain(kDomainSamples, rate));
}

bool PAudioClip::audioLengthChanged(int64_t first, int64_t count)
{
    if (first < 0 || length_ + count < 0)
        return false;
    changedFirst_ = first;
    // The range holds the size of the change and lengthChange_ its sign: a cut of 2000 frames
    // gives a count of 2000 and a change of -2000.
    changedCount_ = count < 0 ? -count : count;
    lengthChange_ = count;
    length_ += count;
    setChangeFlags(kChangedAudioLength);
    return true;
}

bool PAudioClip::getChangedRange(int64_t& first, int64_t& count) const
{
    if (!(getChangeFlags() & kChangedAudioLength))
        return false;
    first = changedFirst_;
    count = changedCount_;
    return true;
}

int64_t PAudioClip::getMarkerPosition(int32_t id)
{
    const auto found = markers_.find(id);
    return found == markers_.end() ? 0 : found->second;
}

void PAudioClip::setMarkerPosition(int32_t id, int64_t frame) { markers_[id] = frame; }

int64_t PAudioClip::findQuietPoint(int64_t frame) { return frame; }

void registerAudioClipClasses()
{
    registerClass<PAudioClip>(PMediaDescriptor::classRecord(), &createDefaultInstance<PAudioClip>,
                              PMediaDescriptor::kStoredVersion);
}

} // namespace lumetra
