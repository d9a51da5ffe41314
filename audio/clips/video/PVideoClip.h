#pragma once
// The pool's item for one video file: a media descriptor with the VideoFile that reads the
// movie. It reports frame count, rate and picture size, builds the pool's info line from
// them, and turns the file's reports of newly decoded frames into a changed time range of
// its own, so that the views of its events redraw that part.
//
// PPathToVideoFileFilter turns the path of a file of the four video types into a new clip
// wherever dropped or chosen objects are converted into a requested class.

#include "foundation/misc/UConverter.h"
#include "model/PMediaDescriptor.h"

namespace lumetra {

struct VideoRect;
class VideoFile;

class PVideoClip : public PMediaDescriptor {
    LUMETRA_DECLARE_CLASS(PVideoClip, PMediaDescriptor)
public:
    // The class factory's clip: no path, no file.
    PVideoClip();
    // A clip on the path with a new VideoFile on the same path.
    explicit PVideoClip(FNPath* path);
    // A clone holds its own VideoFile on the same path object.
    PVideoClip(const PVideoClip& other);
    ~PVideoClip() override;
    CmObject* clone() const override { return new PVideoClip(*this); }

    // Holds one reference and is a dependent of the file; null lets go.
    void setVideoFile(VideoFile* file);
    // Lent.
    VideoFile* getVideoFile() const { return videoFile_; }

    // Frames newly decoded by the file widen the changed range (seconds of the clip).
    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The action "Open" is handled and does nothing.
    bool handleMessage(FMessage* message) override;
    // "<rate> fps   <frames> Frames   <length>   <width> x <height>".
    bool getInfoText(CmStr& text) override;
    // Index 0 only; refused for a non-path object and while the file is open.
    bool setPath(FPath* path, int32_t index) override;
    bool isFileAvailable(int32_t index) const override;

    // The media descriptor's length and rate are the frame count and frame rate, so that
    // its length in seconds is their quotient.
    int64_t getLength() const override { return getFrameCount(); }
    double getSampleRate() const override { return getFrameRate(); }
    int64_t getFrameCount() const;
    double getFrameRate() const;
    // Left unchanged without a handler.
    void getFrameSize(VideoRect& out) const;

    // "%.3f" without trailing zeros and a trailing point: 25, 29.97, 12.5, 0.
    static void formatRate(double rate, CmStr& text);

private:
    VideoFile* videoFile_ = nullptr;
};

class PPathToVideoFileFilter : public UObjectFilter {
    LUMETRA_DECLARE_CLASS(PPathToVideoFileFilter, UObjectFilter)
public:
    PPathToVideoFileFilter() : UObjectFilter("FNPath", "PVideoClip") {}
    CmObject* clone() const override { return new PPathToVideoFileFilter(*this); }

    // A path whose file type matches one of the four video types, in kind order.
    bool accepts(CmObject* object);
    bool canConvert(CmObject* object) override { return accepts(object); }
    // A new clip over the path (one reference for the caller); none for anything else.
    CmObject* convert(CmObject* object) override;

    static bool registerFilter();
};

// The first sound track of the movie at `movie` into a new AIFF-like audio file at `target`
// (16 bits at the track's rate and channels), for the pool's "Import Audio from Video".
bool exportVideoSound(FNPath* movie, FNPath* target);

void registerVideoClipClasses();

} // namespace lumetra
