// A movie from outside: the bytes become a file on disk, which is opened as a video file,
// measured, and three of its frames decoded. Any bytes must open or be refused, and every
// frame give a picture or none, without a crash.
#include "audio/files/video/QuickTimeFileHandler.h"
#include "audio/files/video/VideoFile.h"
#include "audio/files/formats/tests/support/FormatFuzzSupport.h"
#include "audio/files/video/pictures/VideoPictures.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "ui/draw/UBitmap.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The movie's file in the fuzz targets' private folder.
const std::string& moviePath()
{
    static const std::string path = lumetra::testing::fuzzFolder() + "/fuzz.mov";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool started = [] {
        registerVideoPictures();
        return FInitializer::runAll();
    }();
    (void)started;
    FILE* out = std::fopen(moviePath().c_str(), "wb");
    if (!out)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    auto* path = new FNPath(moviePath().c_str(), kPathFile);
    auto* file = new VideoFile(path);
    path->release();
    const int32_t count = file->getFrameCount();
    if (file->open()) {
        if (VideoStream* stream = file->createStream(0)) {
            for (int32_t frame : {0, count / 2, count - 1}) {
                if (UBitmap* picture = stream->getFrameBitmap(frame, 32, 24))
                    picture->release();
            }
            stream->release();
        }
        file->close();
    }
    file->release();
    return 0;
}
