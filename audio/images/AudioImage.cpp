/*
 * Computes waveform peaks from 16-bit audio and keeps them in memory as two-byte values,
 * interleaved by channel and spread over a list of blocks. A build reads the stream through an
 * accessor, reduces each group of frames with peaksOf, stores the result through an
 * AudioImageCursor and then raises valueCount_. An edit first moves the values behind the edit
 * point and has only the inserted stretch built again. The blocks are the capacity and valueCount_
 * says how much of it is filled, so storage must be allocated before values are written. The clip
 * policy's calls log a request and then either use these operations or merely change the
 * completeness mark.
 */
#include "audio/images/AudioImage.h"

#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/dialogs/Progress.h"

#include <algorithm>
#include <bit>
#include "foundation/object/FAutoRelease.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

namespace lumetra {

namespace {

// A plain pointer that is not retained: whoever sets it must keep the receiver alive until it is
// replaced and running builds have ended.
ProgressForwarder* gProgressReceiver = nullptr;
bool gProgressDialogsAllowed = false;

// Ends whichever progress a build began, on every way out.
class BuildProgress {
public:
    BuildProgress(AudioStream& stream, int64_t frames, bool noDialog)
    {
        if (gProgressReceiver) {
            // The build keeps its own copy, so the destructor ends the receiver that was begun
            // even if the global pointer changes meanwhile.
            receiver_ = gProgressReceiver;
            receiver_->begin();
            receiver_->setMinimum(0);
            // The receiver counts in 32 bits; longer audio is clamped here and in setDone alike,
            // so the position stays within the maximum.
            receiver_->setMaximum(int32_t(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max())));
            receiver_->setPosition(0);
            receiver_->setText("Update Image");
            return;
        }
        // Reached only without a receiver. With 4 bytes per frame, 500000 frames are exactly
        // 2000000 bytes and still build without a dialog; one frame more opens it.
        if (noDialog || !gProgressDialogsAllowed || frames * stream.getBytesPerFrame() <= AudioImage::kDialogBytes)
            return;
        dialogs::ProgressRequest request;
        request.title = "Update Image";
        request.timeEstimate = true;
        dialogs::progressBackend().begin(request);
        CmStr name;
        if (stream.getPath())
            name = stream.getPath()->getName();
        char line[1200];
        // snprintf cuts a name that is too long for the buffer and still terminates the text.
        std::snprintf(line, sizeof line, "Updating Image on \"%s\"", name.text());
        dialogs::progressBackend().setText(line);
        dialogs::progressBackend().setFraction(0.0);
        dialog_ = true;
        total_ = frames;
    }
    ~BuildProgress()
    {
        if (receiver_)
            receiver_->end();
        if (dialog_)
            dialogs::progressBackend().end();
    }
    void setDone(int64_t frames)
    {
        if (receiver_)
            receiver_->setPosition(int32_t(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max())));
        if (dialog_ && total_ > 0)
            dialogs::progressBackend().setFraction(double(frames) / double(total_));
    }

private:
    // At most one of receiver_ and dialog_ is set; with neither, the build runs silently and
    // setDone and the destructor do nothing.
    ProgressForwarder* receiver_ = nullptr;
    bool dialog_ = false;
    int64_t total_ = 0;
};

} // namespace

// --- Construction

AudioImage::AudioImage(AudioStream* stream, FNPath* filePath)
{
    setStream(stream);
    setFilePath(filePath);
}

AudioImage::AudioImage(AudioStream* stream, FNPath* imagePath, bool load)
{
    setStream(stream);
    setImagePath(imagePath);
    // The load's result is not looked at here: the object is constructed either way, and
    // isIncomplete tells whether values are still needed.
    if (load && stream && imagePath) {
        flags_ |= kInFile;
        loadImageFile();
    }
}

// Takes the source's frames per value first, because allocateValues sizes the blocks with it.
// Values are copied one by one without regrouping, so both streams need the same channel count.
AudioImage::AudioImage(AudioStream* stream, const AudioImage& source, int64_t start, int64_t count)
    : framesPerValue_(source.framesPerValue_)
{
    setStream(stream);
    const int32_t bytes = allocateValues(count);
    const int64_t channels = source.streamChannels();
    if (bytes > 0 && framesPerValue_ > 0) {
        // The cursor wants a mutable image; the source is only read through it.
        auto& from = const_cast<AudioImage&>(source);
        AudioImageCursor in(from);
        AudioImageCursor out(*this);
        // Rounds down to a whole value. For stereo and 256 frames per value, start 1000 gives 2 *
        // 3 = 6, so the copy begins with the peaks of frame 768.
        const int64_t first = channels * (start / framesPerValue_);
        int32_t copied = 0;
        for (; copied < bytes / 2; ++copied) {
            const uint8_t* value = in.valuePtr(first + copied);
            uint8_t* target = out.valuePtr(copied);
            if (!value || !target)
                break;
            target[0] = value[0];
            target[1] = value[1];
        }
        // The copy stops at the first index outside either image's blocks, so the count covers
        // just what was really copied.
        valueCount_ = copied;
    }
    flags_ |= kChanged;
}

AudioImage::~AudioImage()
{
    retainInto(stream_, nullptr);
    retainInto(imagePath_, nullptr);
}

void AudioImage::setStream(AudioStream* stream) { retainInto(stream_, stream); }

void AudioImage::setImagePath(FNPath* path) { retainInto(imagePath_, path); }

int64_t AudioImage::streamLength() const { return stream_ ? std::max<int64_t>(0, stream_->getLength()) : 0; }

int32_t AudioImage::streamChannels() const { return stream_ ? stream_->getNumChannels() : 0; }

// --- Values

uint8_t* AudioImage::valueAt(int64_t index)
{
    // A fresh cursor searches from the first block on each call; loops over many values should
    // hold one cursor instead.
    AudioImageCursor cursor(*this);
    return cursor.valuePtr(index);
}

int32_t AudioImage::bytesForFrames(int64_t frames) const
{
    if (!stream_ || framesPerValue_ <= 0)
        return -1;
    if (frames == -1)
        frames = streamLength();
    const int64_t channels = streamChannels();
    if (frames < 0 || channels < 0)
        return -1;
    // Rounds up so that a partial group at the end gets its own value: 1000 frames at 256 per
    // value give 4, which for stereo makes 4 * 2 * 2 = 16 bytes.
    const int64_t values = (frames + framesPerValue_ - 1) / framesPerValue_;
    // channels and values are far below 2^31 each, so the product fits 64 bits.
    const int64_t bytes = values * channels * 2;
    if (bytes > std::numeric_limits<int32_t>::max())
        return -1;
    return int32_t(bytes);
}

// Keeps the leading blocks with their contents, drops those no longer needed and appends zeroed
// ones. Starting empty, 150000 bytes become blocks of 65536, 65536 and 18928. Kept blocks are not
// resized, so block sizes can differ and an index must be located by adding them up.
int32_t AudioImage::allocateValues(int64_t frames)
{
    const int32_t total = bytesForFrames(frames);
    if (total < 0) {
        blocks_.clear();
        valueCount_ = 0;
        return 0;
    }
    int64_t kept = 0;
    size_t keep = 0;
    while (keep < blocks_.size() && kept < total) {
        kept += blocks_[keep].size;
        ++keep;
    }
    blocks_.resize(keep);
    while (kept < total) {
        Block block;
        block.size = int32_t(std::min<int64_t>(kBlockBytes, total - kept));
        block.bytes.reset(new (std::nothrow) uint8_t[size_t(block.size)]());
        if (!block.bytes) {
            blocks_.clear();
            valueCount_ = 0;
            return 0;
        }
        kept += block.size;
        blocks_.push_back(std::move(block));
    }
    // The count is only ever lowered here; new storage does not count as filled until its values
    // have been written.
    valueCount_ = std::min<int32_t>(valueCount_, total / 2);
    return total;
}

bool AudioImage::isIncomplete() const
{
    if (markedComplete_)
        return false;
    const int32_t needed = bytesForFrames(-1);
    // An unknown size counts as incomplete, while an empty stream needs 0 bytes and is complete
    // without values.
    return needed < 0 || int64_t(valueCount_) * 2 < needed;
}

void AudioImage::clearValues()
{
    blocks_.clear();
    valueCount_ = 0;
}

bool AudioImage::reserveForGrowth(int64_t frames, int64_t step)
{
    // In 32-bit unsigned arithmetic throughout: the target wraps as the stored sizes do.
    const uint32_t stepBytes = uint32_t(step) * uint32_t(std::max(1, streamChannels()));
    if (stepBytes == 0)
        return true;
    const uint32_t bytes = uint32_t(std::max(0, bytesForFrames(frames)));
    // A remainder of a third of a step or more rounds up, then one step is added. With a step of
    // 3000 bytes, 2000 bytes give (4000 / 3000 + 1) * 3000 = 6000, whereas 500 bytes give 3000.
    uint32_t target = ((bytes + 2 * stepBytes / 3) / stepBytes + 1) * stepBytes;
    auto addBlock = [this](uint32_t size) {
        Block block;
        // Unlike allocateValues this uses the throwing new, so running out of memory shows as
        // std::bad_alloc and not as a false result.
        block.bytes.reset(new uint8_t[size]());
        block.size = int32_t(size);
        blocks_.push_back(std::move(block));
    };
    if (blocks_.empty()) {
        addBlock(target);
        return true;
    }
    for (size_t i = 0; i < blocks_.size();) {
        const uint32_t size = uint32_t(blocks_[i].size);
        if (size == 0) {
            blocks_.erase(blocks_.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Tested before subtracting because target is unsigned and would wrap to a huge size.
        if (size > target) {
            target = 0;
            break;
        }
        target -= size;
        ++i;
    }
    // What is still lacking is added as at least one whole step, which keeps repeated small growth
    // from piling up tiny blocks.
    if (target > 0)
        addBlock(std::max(target, stepBytes));
    return true;
}

bool AudioImage::appendValues(const uint8_t* values, uint32_t bytes)
{
    const uint32_t count = bytes / 2;
    AudioImageCursor cursor(*this);
    if (count == 0)
        return true;
    // Looking up the last value first makes the append all or nothing. With 10 values present, 8
    // bytes are 4 more, so index 13 must exist.
    if (!cursor.valuePtr(int64_t(valueCount_) + count - 1))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        cursor.setValue(int64_t(valueCount_) + i, values[2 * i], values[2 * i + 1]);
    valueCount_ += int32_t(count);
    return true;
}

uint8_t* AudioImageCursor::valuePtr(int64_t index)
{
    if (index < 0)
        return nullptr;
    // The remembered range is valid only while the block list is unchanged; make a new cursor
    // after anything that allocates or clears. The check is against storage and not valueCount_,
    // so a build can write values that are not counted yet.
    if (first_ >= 0 && index >= first_ && index < end_)
        return image_.blocks_[block_].bytes.get() + (index - first_) * 2;
    int64_t first = 0;
    for (size_t i = 0; i < image_.blocks_.size(); ++i) {
        // Positions are counted in values of two bytes. After a first block of 65536 bytes, which
        // holds 32768 values, index 32770 lies in the second block at byte 4.
        const int64_t end = first + image_.blocks_[i].size / 2;
        if (index < end) {
            block_ = i;
            first_ = first;
            end_ = end;
            return image_.blocks_[i].bytes.get() + (index - first) * 2;
        }
        first = end;
    }
    return nullptr;
}

const uint8_t* AudioImageCursor::run(int64_t index, int64_t& count)
{
    const uint8_t* value = valuePtr(index);
    // The run reaches to the end of the block's storage and may therefore include zeroed values
    // beyond valueCount_.
    count = value ? end_ - index : 0;
    return value;
}

void AudioImageCursor::setValue(int64_t index, uint8_t positive, uint8_t negative)
{
    // An index outside the blocks is ignored silently.
    if (uint8_t* value = valuePtr(index)) {
        value[0] = positive;
        value[1] = negative;
    }
}

// --- Building

namespace {

// Interleaved frames as rows of kWidth samples (whole frames, whole 16-byte vectors): one
// fixed-width loop with a running maximum and minimum per slot, which the compiler
// vectorises; the slots of each channel are joined at the end.
template <int32_t kChannels>
void peaksOfFrames(const int16_t* samples, int64_t frames, int16_t* high, int16_t* low)
{
    // The least common multiple keeps slot j on channel j % kChannels in every row. Six channels
    // give 24 samples, which is 4 frames or 3 vectors of 8.
    constexpr int32_t kWidth = std::lcm(8, kChannels);
    // Starting from 0 and not from the first sample means a group without positive samples has a
    // positive peak of 0, and likewise for negative ones.
    int16_t hi[kWidth] = {};
    int16_t lo[kWidth] = {};
    const int64_t total = frames * kChannels;
    int64_t i = 0;
    // The sample is taken into a value first: through std::max's references the compiler
    // cannot tell the accumulators from the samples, and vectorises nothing.
    for (; i + kWidth <= total; i += kWidth)
        for (int32_t j = 0; j < kWidth; ++j) {
            const int16_t v = samples[i + j];
            hi[j] = hi[j] < v ? v : hi[j];
            lo[j] = lo[j] > v ? v : lo[j];
        }
    // Fewer than kWidth samples remain, and i stands at the start of a row, so j = 0 is the first
    // channel again.
    for (int32_t j = 0; i < total; ++i, ++j) {
        hi[j] = std::max(hi[j], samples[i]);
        lo[j] = std::min(lo[j], samples[i]);
    }
    for (int32_t c = 0; c < kChannels; ++c) {
        high[c] = 0;
        low[c] = 0;
        // Joins the slots of one channel: with six channels, channel 1 sits in slots 1, 7, 13 and
        // 19.
        for (int32_t j = c; j < kWidth; j += kChannels) {
            high[c] = std::max(high[c], hi[j]);
            low[c] = std::min(low[c], lo[j]);
        }
    }
}

// Gives the same peaks as the template for channel counts without a fixed-width version.
void peaksOfAnyFrames(const int16_t* samples, int64_t frames, int32_t channels, int16_t* high, int16_t* low)
{
    std::fill(high, high + channels, int16_t(0));
    std::fill(low, low + channels, int16_t(0));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            high[c] = std::max(high[c], samples[f * channels + c]);
            low[c] = std::min(low[c], samples[f * channels + c]);
        }
}

} // namespace

void AudioImage::peaksOf(const int16_t* samples, int64_t frames, int32_t channels, uint8_t* out)
{
    // These fixed arrays are why the channel count must not exceed kMaxPeakChannels; build refuses
    // such streams before calling this.
    int16_t high[kMaxPeakChannels];
    int16_t low[kMaxPeakChannels];
    switch (channels) {
    case 1: peaksOfFrames<1>(samples, frames, high, low); break;
    case 2: peaksOfFrames<2>(samples, frames, high, low); break;
    case 4: peaksOfFrames<4>(samples, frames, high, low); break;
    case 6: peaksOfFrames<6>(samples, frames, high, low); break;
    case 8: peaksOfFrames<8>(samples, frames, high, low); break;
    default: peaksOfAnyFrames(samples, frames, channels, high, low); break;
    }
    for (int32_t c = 0; c < channels; ++c) {
        out[2 * c] = uint8_t(high[c] >> 7);
        // Negated in 32 bits, since 32768 does not fit int16_t. Without the limit, -32768 would
        // give 32768 >> 7 = 256, which becomes 0 in a byte; with it the result is 255.
        out[2 * c + 1] = uint8_t(std::min(32767, -int32_t(low[c])) >> 7);
    }
}

void AudioImage::setProgressReceiver(ProgressForwarder* receiver) { gProgressReceiver = receiver; }

void AudioImage::setProgressDialogsAllowed(bool allowed) { gProgressDialogsAllowed = allowed; }

bool AudioImage::areProgressDialogsAllowed() { return gProgressDialogsAllowed; }

// The request stays set until it is withdrawn: build does not clear it, so later builds with
// frames to read fail at their first read. Relaxed order is enough because the flag guards no
// other data.
void AudioImage::requestCancel(bool on) { cancel_.store(on, std::memory_order_relaxed); }

bool AudioImage::build(int64_t start, int64_t count, bool noDialog)
{
    if (!stream_ || framesPerValue_ <= 0)
        return false;
    const int64_t fpv = framesPerValue_;
    const int32_t n = streamChannels();
    const int64_t length = streamLength();
    // Without any values a partial build would leave gaps around its range, so the whole stream is
    // built whatever was asked.
    if (valueCount_ == 0 && length > 0) {
        start = 0;
        count = 0;
    }
    AudioAccessor accessor(stream_, 0, 0);
    if (!accessor.isOpen() || n < 1 || n > kMaxPeakChannels) {
        flags_ |= kBuildFailed;
        return false;
    }
    accessor.setBitsPerSample(16);
    accessor.setSampleType(kSampleSigned);
    accessor.setFormatTag(0);
    // The samples land directly in an int16_t buffer, so the accessor has to deliver the machine's
    // own byte order.
    accessor.setBigEndian(std::endian::native == std::endian::big ? 1 : 0);
    if (start < 0)
        start = 0;
    // Moves the start back to a value boundary and lengthens the count to match. Start 1000 with
    // count 100 becomes start 768 with count 332, later rounded up to 512. The count must be
    // adjusted first, since it needs the old start; 0 stays 0 because it means up to the end.
    if (start != 0) {
        if (count > 0)
            count += start % fpv;
        start -= start % fpv;
    }
    // Checked before anything is allocated, so a failed seek leaves the existing values as they
    // were.
    if (accessor.setPosition(start) != start) {
        flags_ |= kBuildFailed;
        return false;
    }
    flags_ |= kBuilding;
    const int64_t toEnd = std::max<int64_t>(0, length - start);
    const int64_t todo = count > 0 ? std::min(toEnd, (count + fpv - 1) / fpv * fpv) : toEnd;
    allocateValues(-1);
    int64_t index = (start / fpv) * n;
    std::vector<int16_t> buffer;
    std::vector<uint8_t> peaks;
    try {
        buffer.resize(size_t(n) * kReadFrames);
        peaks.resize(size_t(n) * 2);
    } catch (const std::bad_alloc&) {
        flags_ &= ~kBuilding;
        return false;
    }
    BuildProgress progress(*stream_, todo, noDialog);
    AudioImageCursor cursor(*this);
    int64_t done = 0;
    while (done < todo) {
        // A full read of 16384 frames is 64 groups of 256, so at that size no value is split
        // between two reads.
        const int64_t got = cancel_.load(std::memory_order_relaxed)
                                ? 0
                                : accessor.readFrames(std::min<int64_t>(todo - done, kReadFrames), buffer.data());
        // A cancel and a failed read end alike: all values go, including those from before this
        // build, and the zero count makes the next build cover the whole stream.
        if (got <= 0) {
            flags_ |= kBuildFailed;
            clearValues();
            flags_ &= ~kBuilding;
            return false;
        }
        for (int64_t frame = 0; frame < got; frame += fpv) {
            peaksOf(buffer.data() + frame * n, std::min(got - frame, fpv), n, peaks.data());
            for (int32_t c = 0; c < n; ++c)
                cursor.setValue(index++, peaks[size_t(2 * c)], peaks[size_t(2 * c + 1)]);
        }
        done += got;
        progress.setDone(done);
    }
    // A rebuild in the middle must not shorten the image: with 100 values present and the range
    // ending at index 20, the count stays 100.
    valueCount_ = int32_t(std::max<int64_t>(valueCount_, std::min<int64_t>(index, bytesForFrames(-1) / 2)));
    flags_ |= kChanged;
    flags_ &= ~kBuilding;
    return true;
}

bool AudioImage::ensureComplete(bool noDialog)
{
    if (!stream_ || stream_->isRecording())
        return false;
    if (!isIncomplete())
        return true;
    if (loadImageFile())
        return true;
    if (build(0, 0, noDialog)) {
        // The save's result does not matter to the caller, as the values in memory are complete
        // even if the file could not be written.
        saveImageFile();
        return true;
    }
    return false;
}

// Call it after the stream has changed: new storage is sized from the current length, and the
// inserted audio is read from the stream at the position.
bool AudioImage::updateForEdit(int64_t position, int64_t delta, bool noDialog)
{
    if (!stream_ || framesPerValue_ <= 0)
        return false;
    if (valueCount_ == 0 && streamLength() > 0)
        return build(0, 0, noDialog);
    if (delta == 0)
        return true;
    const int64_t fpv = framesPerValue_;
    const int64_t n = streamChannels();
    const uint32_t magnitude = uint32_t(uint64_t(delta < 0 ? -delta : delta));
    // Rounds the change to the nearest whole value per channel. For stereo, 600 frames give 2 * 2
    // = 4 values, while 100 frames give 0.
    int64_t d = n * ((int64_t(magnitude) + fpv / 2) / fpv);
    const int64_t e = (std::max<int64_t>(0, position) / fpv) * n;
    if (delta < 0) {
        // More removed than there is after the edit point: the values before it stay.
        d = -std::min<int64_t>(d, std::max<int64_t>(0, valueCount_ - e));
        AudioImageCursor from(*this);
        AudioImageCursor to(*this);
        // Moving down must run upwards, or values would be overwritten before they are read. With
        // 20 values, e = 6 and d = -4, values 10 to 19 go to 6 to 15.
        for (int64_t i = e - d; i < valueCount_; ++i) {
            const uint8_t* value = from.valuePtr(i);
            uint8_t* target = to.valuePtr(i + d);
            if (value && target) {
                target[0] = value[0];
                target[1] = value[1];
            }
        }
        if (blocks_.size() > 1)
            allocateValues(-1);
        valueCount_ = int32_t(std::max<int64_t>(0, valueCount_ + d));
        flags_ |= kChanged;
        return true;
    }
    // An insertion too short to make up a value moves nothing and computes nothing; the image is
    // only marked as changed.
    if (d == 0) {
        flags_ |= kChanged;
        return true;
    }
    const int32_t before = valueCount_;
    if (allocateValues(-1) <= 0)
        return false;
    {
        // Made after allocateValues, which may have changed the blocks a cursor remembers.
        AudioImageCursor from(*this);
        AudioImageCursor to(*this);
        // Moving up must run downwards for the same reason. With 20 values, e = 6 and d = 4, value
        // 19 goes to 23 first and value 6 to 10 last, which opens the gap 6 to 9.
        for (int64_t i = int64_t(before) - 1; i >= e; --i) {
            const uint8_t* value = from.valuePtr(i);
            uint8_t* target = to.valuePtr(i + d);
            if (value && target) {
                target[0] = value[0];
                target[1] = value[1];
            }
        }
    }
    valueCount_ = before;
    // build widens the range to whole values, so those holding the edges of the insertion are
    // computed again too. Position 1000 with 600 frames covers frames 768 to 1791.
    const bool built = build(position, delta, noDialog);
    valueCount_ = int32_t(std::min<int64_t>(int64_t(before) + d, std::max(0, bytesForFrames(-1) / 2)));
    flags_ |= kChanged;
    return built;
}

// --- Clip policy

void AudioImage::setFilePath(FNPath* path)
{
    setImagePath(path);
    setFlags(kInFile, path != nullptr);
}

// The two unnamed parameters only select this overload. The request is logged before the work, so
// failed ones appear in the log as well.
bool AudioImage::build(int64_t first, int64_t count, int32_t, int32_t)
{
    requests_.push_back({Request::kBuild, first, count});
    return build(first, count, false);
}

bool AudioImage::shiftAndBuild(int64_t first, int64_t count)
{
    requests_.push_back({Request::kShiftAndBuild, first, count});
    return updateForEdit(first, count);
}

void AudioImage::dropPeaks()
{
    requests_.push_back({Request::kDropPeaks, 0, 0});
    // Values and count stay in place; only the mark goes, so isIncomplete judges by the count
    // again.
    markedComplete_ = false;
}

bool AudioImage::save()
{
    requests_.push_back({Request::kSave, 0, 0});
    // The values present so far: a file short of values is refused by loading and rebuilt.
    return imagePath_ && stream_ && writeWholeFile();
}

void AudioImage::reusePeaks(const AudioImage& other, int64_t first, int64_t end)
{
    requests_.push_back({Request::kReuse, first, end});
    // Taking over everything of a complete image leaves nothing to compute.
    markedComplete_ = !other.isIncomplete() && first == 0 && end == -1;
}

bool AudioImage::writeCache(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The record is a single zero count, which is the only count readCache accepts.
    return stream && stream->writeInt32(0) && archive.getError() == kArchiveNoError;
}

bool AudioImage::readCache(FArchive& archive)
{
    requests_.push_back({Request::kReadCache, 0, 0});
    FByteStream* stream = archive.getStream();
    int32_t count = -1;
    // The policy's record keeps no peaks: a record that claims any is not one of its.
    if (!stream || !stream->readInt32(count) || count != 0)
        return false;
    // The image now counts as complete although the record brought no values.
    markedComplete_ = true;
    return archive.getError() == kArchiveNoError;
}

void registerAudioImageClasses()
{
    // Each class is registered with its base's record and a factory, which needs a constructor
    // that can be called without arguments.
    registerClass<AudioImage>(FShared::classRecord(), &createDefaultInstance<AudioImage>, 0);
    registerClass<PAudioImage>(FThreadShared::classRecord(), &createDefaultInstance<PAudioImage>, 0);
    registerClass<PImageWorkerThread>(CmObject::classRecord(), &createDefaultInstance<PImageWorkerThread>, 0);
}

} // namespace lumetra
