#pragma once
// Fixtures of the waveform tests: owners over memory audio, column buffers, and painters
// that put into a pixel map what the drawing rules say a waveform shows, with plain loops
// and no drawing code.

#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "platform/raster/PixelMap.h"
#include "project/tracks/waveform/PAudioImageStyle.h"
#include "ui/draw/UGeometry.h"

#include <cstdint>
#include <vector>

namespace lumetra {
class UDrawDevice;
class UView;
}

namespace lumetra::testing {

using lumetra::test::Ref;

// Memory audio that counts how often it is opened.
class CountingStream : public AudioMemoryStream {
public:
    bool openInMode(int32_t mode) override
    {
        ++opens;
        return AudioMemoryStream::openInMode(mode);
    }
    int opens = 0;
};

// 16-bit memory audio of interleaved samples (one reference).
CountingStream* audioOf(int32_t channels, const std::vector<int16_t>& samples);
// An owner over the stream whose image is built (one reference).
PAudioImage* builtOwner(AudioStream* stream);
// A stream of the channel count and frames, built, and its owner.
struct Clip {
    Clip(int32_t channels, const std::vector<int16_t>& samples);
    Ref<CountingStream> stream;
    Ref<PAudioImage> owner;
};

// Column values of every kind: silent, full, one-sided and in between, per channel.
std::vector<uint8_t> mixedColumns(int32_t count, int32_t channels, uint32_t seed);

// The sample as the float accessor delivers it.
inline double floatSample(int16_t v) { return double(float(v) * (1.0f / 32768.0f)); }

// A white map of the size.
raster::PixelMap whiteMap(int width, int height);
// The lanes and grid lines of the rules, over the map.
void paintGrid(raster::PixelMap& map, const URect& rect, int32_t channels, const PAudioImageStyle& style);
// Filled columns (style 0 or 0x20): each non-silent column a vertical run from its top to
// its bottom point, clipped to its lane.
void paintFilled(raster::PixelMap& map, const URect& rect, int32_t channels, const std::vector<uint8_t>& columns,
                 int32_t startIndex, const PAudioImageStyle& style, uint32_t rgb);
// A horizontal or vertical run, both ends included, inside the clip.
void paintRun(raster::PixelMap& map, int x1, int y1, int x2, int y2, uint32_t rgb, const URect& clip);

// The scene's audio: stereo, 210 image values long, interleaved.
std::vector<int16_t> sceneAudio();

// The scene of the window tests: a stereo clip drawn filled with grid lines into the
// content's top-left 200 x 80 pixels over white.
inline constexpr int kSceneWidth = 200;
inline constexpr int kSceneHeight = 80;
struct WaveformScene {
    WaveformScene();
    void draw(const UView* window);
    // The scene's white and waveform on a device from an owner's image: drawPeaks's answer.
    bool drawWith(UDrawDevice& device, PAudioImage* owner);
    void paintExpected(raster::PixelMap& map, int ox, int oy);
    Clip clip;
    std::vector<uint8_t> columns;
};

// A stereo take while it records: a memory stream marked as being recorded, its owner
// with the take's writer, fed as the engine feeds it and moved into the image as the
// track's idle pass moves it. Drawn filled with grid lines at 512 frames per pixel from
// the take's start into the content's top-left 200 x 80 pixels over white.
struct TakeScene {
    static constexpr double kFramesPerPixel = 512.0;
    TakeScene();
    // The file and the writer grow to `frames` frames (odd pieces, as blocks arrive), then
    // the values fed so far are moved into the image.
    void recordUpTo(int64_t frames);
    void draw(const UView* window);
    bool drawWith(UDrawDevice& device);
    // What the take shows by the peak rule, from the samples of the frames the image
    // covers: each column the largest values of its 512 frames; silence past them.
    void paintExpected(raster::PixelMap& map, int ox, int oy);
    std::vector<int16_t> samples;
    Ref<AudioMemoryStream> stream;
    Ref<PAudioImage> owner;
    int64_t fed = 0;
};

} // namespace lumetra::testing
