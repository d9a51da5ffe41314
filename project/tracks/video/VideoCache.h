#pragma once
// The application's cache of video frames for the event display, and the frames it hands
// out. One cache lives from the start-up hook "VideoCache" to its shut-down hook; its size
// is a preference in megabytes. It keeps no frames yet: video decoding is not built.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class UValue;

class VideoCache : public FShared {
    LUMETRA_DECLARE_CLASS(VideoCache, FShared)
public:
    static constexpr int32_t kMinSize = 3;
    static constexpr int32_t kMaxSize = 128;
    static constexpr const char* kSection = "VideoCache";
    static constexpr const char* kKey = "Cache Size";

    VideoCache() = default;
    VideoCache(const VideoCache&) = delete;
    VideoCache& operator=(const VideoCache&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The preference's callback: a non-zero direction takes the value's integer as the
    // cache size, zero shows the cache size in the value.
    static void cacheSizeChanged(UValue* value, int32_t direction);
    static bool startUp();
    static bool shutDown();
    static VideoCache* getInstance();
    // Megabytes; 1 until the preference sets it.
    static int32_t getCacheSize();
    static void resetForTesting();
};

// One decoded frame, counted: the last release destroys it.
class VideoImage : public FShared {
    LUMETRA_DECLARE_CLASS(VideoImage, FShared)
public:
    VideoImage() = default;
    CmObject* clone() const override { return nullptr; }
};

void registerVideoCache();

} // namespace lumetra
