// The column values that waveform drawing renders: one value per pixel column and channel,
// from the image's blocks or, when a pixel holds fewer frames than a block, from the audio.
#include "audio/images/AudioImage.h"

#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioStream.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

namespace {

constexpr int64_t kFirstChunkFrames = 32768;

int32_t columnChannels(const AudioImage* image)
{
    const int32_t n = image && image->getStream() ? image->getStream()->getNumChannels() : 0;
    return std::clamp(n, 0, PAudioImage::kMaxColumnChannels);
}

// The largest positive and negative bytes of m values `stride` bytes apart. Where the
// stride divides 64, whole 64-byte pieces are taken byte by byte first, which the compiler
// does sixteen bytes at a time (std::max's references would keep it from that); of those
// maxima only this channel's lanes count. Nothing is read past the last value's bytes.
void largestOf(const uint8_t* value, int64_t m, int64_t stride, uint8_t& positive, uint8_t& negative)
{
    constexpr int64_t kWide = 64;
    const int64_t span = kWide % stride == 0 && m > 0 ? ((m - 1) * stride + 2) / kWide * kWide : 0;
    if (span > 0) {
        uint8_t most[kWide] = {};
        for (int64_t at = 0; at < span; at += kWide)
            for (int64_t j = 0; j < kWide; ++j) {
                const uint8_t v = value[at + j], o = most[j];
                most[j] = o > v ? o : v;
            }
        for (int64_t j = 0; j < kWide; j += stride) {
            positive = std::max(positive, most[j]);
            negative = std::max(negative, most[j + 1]);
        }
        value += span;
        m -= span / stride;
    }
    for (; m > 0; --m, value += stride) {
        positive = std::max(positive, value[0]);
        negative = std::max(negative, value[1]);
    }
}

} // namespace

int32_t PAudioImage::getColumnBytes() const { return columnChannels(data_) * 2; }

bool PAudioImage::prepareValues()
{
    if (!data_ || isBusy() || (data_->getFlags() & AudioImage::kBuilding))
        return false;
    if (!data_->isIncomplete())
        return true;
    AudioStream* stream = data_->getStream();
    if ((data_->getFlags() & AudioImage::kBuildFailed) || !stream || !stream->isValid())
        return false;
    if (data_->loadImageFile())
        return true;
    requestCompletion();
    return false;
}

void PAudioImage::sampleColumns(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel, bool nearest)
{
    const int32_t bytes = getColumnBytes();
    if (!columns || count <= 0 || bytes == 0)
        return;
    const int64_t n = data_->getStream()->getNumChannels();
    const int32_t channels = bytes / 2;
    const double fpv = data_->getFramesPerValue();
    const int64_t last = int64_t(data_->getValueCount()) - 1;
    const double step = framesPerPixel / fpv;
    const auto half = int64_t(std::ceil(step) * 0.5);
    double position = startPixel * framesPerPixel / fpv;
    AudioImageCursor cursor(*data_);
    auto valueOf = [&](int64_t index) -> const uint8_t* {
        static const uint8_t kSilent[2] = {0, 0};
        const uint8_t* value = index >= 0 && index <= last ? cursor.valuePtr(index) : nullptr;
        return value ? value : kSilent;
    };
    for (int32_t column = 0; column < count; ++column) {
        uint8_t* out = columns + int64_t(column) * bytes;
        const auto block = int64_t(position);
        position += step;
        // Columns start at even blocks, so that a scroll by one pixel does not flicker.
        const int64_t first = (block * n) / (2 * n) * 2 * n;
        if (block < 0 || first < 0) {
            std::memset(out, 0, size_t(bytes));
            continue;
        }
        if (nearest) {
            for (int32_t c = 0; c < channels; ++c)
                std::memcpy(out + 2 * c, valueOf(first + half * n + c), 2);
            continue;
        }
        const auto blocks = int64_t(position - double(first / n) + 0.5);
        for (int32_t c = 0; c < channels; ++c) {
            uint8_t positive = 0;
            uint8_t negative = 0;
            // The channel's values lie n apart; a block's worth is read straight from its
            // bytes. Past the last value everything is silent (0), which changes no maximum.
            for (int64_t t = 0; t < blocks;) {
                const int64_t index = first + c + t * n;
                int64_t available = 0;
                const uint8_t* value = index <= last ? cursor.run(index, available) : nullptr;
                if (!value)
                    break;
                const int64_t reach = std::min(index + available - 1, last);
                const int64_t m = std::min((reach - index) / n + 1, blocks - t);
                largestOf(value, m, 2 * n, positive, negative);
                t += m;
            }
            out[2 * c] = positive;
            out[2 * c + 1] = negative;
        }
    }
}

bool PAudioImage::readColumnsFromAudio(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel)
{
    if (hasRecordingBuilder() || !data_ || !data_->getStream() || !columns || count <= 0)
        return false;
    AudioStream* stream = data_->getStream();
    const int32_t n = stream->getNumChannels();
    const int32_t channels = columnChannels(data_);
    if (n < 1 || n > AudioImage::kMaxPeakChannels)
        return false;
    AudioAccessor accessor(stream, 0, 0);
    if (!accessor.isOpen())
        return false;
    accessor.setBitsPerSample(16);
    accessor.setSampleType(kSampleSigned);
    accessor.setFormatTag(0);
    accessor.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
    int64_t chunk = kFirstChunkFrames;
    while (chunk > int64_t(count * framesPerPixel + 50))
        chunk /= 2;
    chunk = std::max<int64_t>(chunk, 1);
    const auto perColumn = int64_t(std::ceil(framesPerPixel));
    // Drawing's chunk buffers (main thread only): grown, reused, never freed.
    static std::vector<int16_t> buffer;
    static std::vector<uint8_t> peaks;
    buffer.resize(std::max(buffer.size(), size_t(chunk) * size_t(n)));
    peaks.resize(std::max(peaks.size(), size_t(n) * 2));
    int64_t chunkStart = 0;
    int64_t chunkFrames = 0;
    const int32_t bytes = channels * 2;
    const int64_t length = stream->getLength();
    for (int32_t column = 0; column < count; ++column) {
        const auto first = int64_t(std::floor(framesPerPixel * (startPixel + column)));
        // The columns beside the audio that outlines and crossfades read are silent.
        if (first < 0 || first >= length) {
            std::memset(columns + int64_t(column) * bytes, 0, size_t(bytes));
            continue;
        }
        if (chunkFrames == 0 || first < chunkStart || first + perColumn > chunkStart + chunkFrames) {
            if (accessor.setPosition(first) != first)
                return false;
            chunkFrames = accessor.readFrames(chunk, buffer.data());
            chunkStart = first;
            if (chunkFrames <= 0)
                return false;
        }
        const int64_t end = std::min(first + perColumn, chunkStart + chunkFrames);
        AudioImage::peaksOf(buffer.data() + (first - chunkStart) * n, end - first, n, peaks.data());
        std::memcpy(columns + int64_t(column) * bytes, peaks.data(), size_t(bytes));
    }
    return true;
}

bool PAudioImage::getColumnValues(uint8_t* columns, double startPixel, int32_t count, double framesPerPixel)
{
    if (!data_ || !data_->getStream() || framesPerPixel < 1.0)
        return false;
    if (data_->getStream()->isRecording()) {
        // The take's writer (or its build) is what holds the values of a growing file.
        if (!hasRecordingBuilder())
            return false;
        sampleColumns(columns, startPixel, count, framesPerPixel, false);
        return true;
    }
    if (!prepareValues())
        return false;
    if (framesPerPixel < kImageFramesPerPixel)
        return readColumnsFromAudio(columns, startPixel, count, framesPerPixel);
    if (!data_->ensureComplete())
        return false;
    sampleColumns(columns, startPixel, count, framesPerPixel, false);
    return true;
}

bool PAudioImage::getColumnValuesForFrames(uint8_t* columns, int64_t startFrame, int64_t frameCount, int32_t count)
{
    if (count <= 0 || frameCount <= 0)
        return false;
    const double framesPerPixel = double(frameCount) / count;
    return getColumnValues(columns, double(int64_t(double(startFrame) / framesPerPixel)), count, framesPerPixel);
}

} // namespace lumetra
