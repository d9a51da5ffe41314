#pragma once
// What the pool asks of audio clips beyond the media item's own queries. The pool's
// library lies below the clips' library: it reaches a clip only through the item's
// virtual operations and this interface, which an audio clip implements (its
// PMediaDescriptor::getAudioMedia answers itself), and makes clips through the factory
// that the clips' library registers at start-up.

#include <cstdint>

namespace lumetra {

class AudioFile;
class AudioStream;
class FPath;
class PMediaDescriptor;
class ProgressForwarder;

class PAudioMedia {
public:
    virtual ~PAudioMedia() = default;

    // The clip's audio file by index (index 0 is its own audio file); none outside.
    virtual FPath* getAudioFile(int32_t index) const = 0;
    // The clip's audio as one stream, the source of copies and conversions; none for a
    // clip without audio.
    virtual AudioStream* getAudioStream() const { return nullptr; }
    // Whether its file can be copied into a project as it is (no conversion needed).
    virtual bool canCopyWithoutConversion() const = 0;
    // The clip uses another audio file from now on.
    virtual bool replaceFile(AudioFile* file, int32_t flag) = 0;
    // Renders the clip's edits into a new file and makes it the clip's file.
    virtual bool freezeEdits(int32_t flag, FPath* file, ProgressForwarder* progress) = 0;
};

// The clips' library registers how clips are made.
struct PAudioMediaFactory {
    // A new clip (one reference for the caller) over the file, or none.
    PMediaDescriptor* (*fromPath)(FPath* path) = nullptr;
    PMediaDescriptor* (*fromAudioFile)(AudioFile* file) = nullptr;
};

// A registration replaces the former one; a factory with no functions removes it.
void registerAudioMediaFactory(const PAudioMediaFactory& factory);
const PAudioMediaFactory& audioMediaFactory();
// Through the registered factory; none when nothing is registered or it refuses.
PMediaDescriptor* createAudioMedia(FPath* path);
PMediaDescriptor* createAudioMedia(AudioFile* file);

} // namespace lumetra
