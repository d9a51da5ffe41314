#pragma once
// The pool's media item for audio as audio events use it: its sample rate and time
// domain, its length in samples, its snap marker, where its audio last changed length,
// and the nearest quiet point to a sample position.
//
// A stand-in until the clips' own library lands with the full clip (audio cluster,
// waveform image, edit history, markers as events); it holds only these values, so it
// reads no audio and `findQuietPoint` answers the position it is given.

#include "model/PMediaDescriptor.h"

#include <cstdint>
#include <map>

namespace lumetra {

class FNPath;

class PAudioClip : public PMediaDescriptor {
    LUMETRA_DECLARE_CLASS(PAudioClip, PMediaDescriptor)
public:
    // Change flag: the length changed from a frame on (see getChangedRange).
    static constexpr uint32_t kChangedAudioLength = 0x1000;
    // The marker id of the clip's snap point.
    static constexpr int32_t kSnapMarker = 3;

    PAudioClip();
    explicit PAudioClip(FNPath* path);
    PAudioClip(const PAudioClip& other);
    PAudioClip& operator=(const PAudioClip&) = delete;

    CmObject* clone() const override { return new PAudioClip(*this); }

    // Samples at the clip's rate.
    const TTimeDomain& getTimeDomain() { return getDomain(); }
    int64_t getLength() const override { return length_; }
    bool setLength(int64_t frames);
    double getSampleRate() const override { return sampleRate_; }
    // The rate and the Samples domain at that rate.
    void setSampleRate(double rate);

    // The audio changed length by `count` frames from `first` on: change flag 0x1000.
    bool audioLengthChanged(int64_t first, int64_t count);
    // Where the length last changed and by how much; valid while flag 0x1000 is set.
    bool getChangedRange(int64_t& first, int64_t& count) const;
    int64_t getLengthChange() const { return lengthChange_; }

    // 0 when the clip has no such marker.
    int64_t getMarkerPosition(int32_t id);
    void setMarkerPosition(int32_t id, int64_t frame);
    int64_t findQuietPoint(int64_t frame);

private:
    double sampleRate_ = 44100.0;
    int64_t length_ = 0;
    int64_t changedFirst_ = 0;
    int64_t changedCount_ = 0;
    int64_t lengthChange_ = 0;
    std::map<int32_t, int64_t> markers_;
};

void registerAudioClipClasses();

} // namespace lumetra
