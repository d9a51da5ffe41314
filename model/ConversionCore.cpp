/*
 * Converts a stream by pumping frames through one buffer while the writing accessor changes their
 * format. The order is fixed: makeTarget settles the new file's format, convert creates the file,
 * and copyBlocks moves frames until the length is used up. convert then closes the target before
 * it decides whether the file stays or is deleted.
 */
#include "model/ConversionCore.h"

#include "audio/files/streams/ALSampleRateConverter.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "persistence/files/FPath.h"

#include <algorithm>
#include <vector>

namespace lumetra {

int32_t ConversionCore::sampleTypeFor(int32_t bits) { return bits == 32 ? kSampleFloat : kSampleSigned; }

AudioFile* ConversionCore::makeTarget(AudioStream& source, FPath* path, const AudioTargetFormat& format)
{
    auto* target = new AudioFile(path);
    // The copy comes first so that the settings below override it; the frame size is fixed last,
    // once width and channels are final.
    target->copyFormat(source);
    if (format.sampleRate > 0)
        target->setSampleRate(format.sampleRate);
    if (format.channels > 0)
        target->setNumChannels(format.channels);
    if (format.bits > 0) {
        target->setBitsPerSample(format.bits);
        target->setSampleType(sampleTypeFor(format.bits));
    }
    target->fixFrameSize();
    return target;
}

ConversionCore::Result ConversionCore::copyBlocks(AudioAccessor& reader, AudioAccessor& writer, int64_t length,
                                                  const Progress& progress)
{
    if (!reader.isOpen() || !writer.isOpen())
        return Result::failed;
    writer.copyFormat(reader);
    const int64_t total = length >= 0 ? length : reader.getStream()->getLength();
    const int32_t frameSize = std::max(reader.getBytesPerFrame(), 1);
    // Frames arrive in the reader's format, so its frame size counts: 4 bytes per frame make
    // 131072 bytes.
    std::vector<uint8_t> buffer(size_t(kBlockFrames) * size_t(frameSize));
    int64_t remaining = total;
    while (remaining > 0) {
        if (progress && !progress(total - remaining, total))
            return Result::aborted;
        const int64_t asked = std::min(remaining, kBlockFrames);
        const int64_t got = reader.readFrames(asked, buffer.data());
        // A short read only makes a smaller block, but zero frames would loop for ever and more
        // than asked would not fit the buffer.
        if (got < 1 || got > asked)
            return Result::failed;
        remaining -= got;
        if (writer.writeFrames(got, buffer.data(), remaining == 0) <= 0)
            return Result::failed;
    }
    if (progress && !progress(total, total))
        return Result::aborted;
    return Result::done;
}

ConversionCore::Result ConversionCore::convert(AudioStream& source, AudioFile& target, int64_t length,
                                               const Progress& progress, bool* created)
{
    if (created)
        *created = false;
    if (!target.create())
        return Result::failed;
    if (created)
        *created = true;
    // The inner block ends both accessors before the file is closed and perhaps deleted below.
    Result result = Result::failed;
    {
        // The file stays: its rate conversion is the high-quality one.
        AudioAccessor reader(&source, 0, ALSampleRateConverter::kHighQuality);
        AudioAccessor writer(&target, AudioAccessor::kWrite | AudioAccessor::kAdopt, ALSampleRateConverter::kHighQuality);
        // Without an open writer nothing else would undo create's open, so the target is closed
        // here.
        if (writer.isOpen())
            result = copyBlocks(reader, writer, length, progress);
        else
            target.close();
    }
    // The writer closed what create opened; whatever else holds the file open goes too.
    while (target.getOpenCount() > 0)
        if (!target.close())
            break;
    // A file the disk did not take whole is no conversion.
    if (result == Result::done && target.hasWriteFailed())
        result = Result::failed;
    if (result != Result::done)
        target.closeAndDelete();
    return result;
}

} // namespace lumetra
