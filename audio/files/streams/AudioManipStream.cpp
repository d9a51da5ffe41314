/*
 * Lays one run of edited frames, held in memory, over a source stream whose own data is not
 * written here. writeFrames puts frames into buffer_ and widens the run to take in each new write,
 * filling holes from the source, so a single range is enough; readFrames then joins buffered and
 * source frames. Both ends of the range are inclusive, and a negative rangeStart_ means nothing
 * has been written. The source's position is the only cursor, so both methods move it even when
 * the frames come from memory. Other queries pass straight to the source, with fixed answers when
 * there is none.
 */
#include "audio/files/streams/AudioManipStream.h"

#include "foundation/object/FClass.h"

#include <cstring>
#include <limits>

namespace lumetra {

AudioManipStream::AudioManipStream(AudioStream* source) : source_(source)
{
    // The frame size is taken once, here, and every offset into the buffer is built on it, so the
    // source's format must not change while edits are held.
    if (source_) {
        source_->retain();
        bytesPerFrame_ = source_->getBytesPerFrame();
    }
}

AudioManipStream::~AudioManipStream()
{
    if (source_)
        source_->release();
}

FPath* AudioManipStream::getPath() const { return source_ ? source_->getPath() : nullptr; }
bool AudioManipStream::openInMode(int32_t openMode) { return source_ && source_->openInMode(openMode); }
bool AudioManipStream::close() { return source_ && source_->close(); }
int64_t AudioManipStream::setPosition(int64_t frame) { return source_ ? source_->setPosition(frame) : -1; }
int64_t AudioManipStream::getPosition() { return source_ ? source_->getPosition() : -1; }
int32_t AudioManipStream::getFormatTag() { return source_ ? source_->getFormatTag() : 0; }
int32_t AudioManipStream::getBytesPerFrame() { return source_ ? source_->getBytesPerFrame() : 0; }
int32_t AudioManipStream::isBigEndian() { return source_ ? source_->isBigEndian() : 1; }
int32_t AudioManipStream::getNumChannels() { return source_ ? source_->getNumChannels() : 1; }
double AudioManipStream::getSampleRate() { return source_ ? source_->getSampleRate() : 1.0; }
int64_t AudioManipStream::getLength() { return source_ ? source_->getLength() : 0; }
bool AudioManipStream::setLength(int64_t frames) { return source_ && source_->setLength(frames); }
int32_t AudioManipStream::getSampleType() { return source_ ? source_->getSampleType() : int32_t(kSampleSigned); }
int32_t AudioManipStream::getBitsPerSample() { return source_ ? source_->getBitsPerSample() : 0; }

bool AudioManipStream::fillFromSource(int64_t frame, int64_t count, uint8_t* out)
{
    if (count <= 0)
        return true;
    // This moves the source's position; writeFrames sets it again once the buffer is complete.
    if (source_->setPosition(frame) < 0)
        return false;
    const int64_t got = source_->readFrames(count, out);
    if (got < 0)
        return false;
    // Past the source's end there is nothing to keep: silence.
    if (got < count)
        std::memset(out + got * bytesPerFrame_, 0, size_t((count - got) * bytesPerFrame_));
    return true;
}

int64_t AudioManipStream::writeFrames(int64_t count, const void* data)
{
    if (!source_ || bytesPerFrame_ <= 0 || count < 0 || (count > 0 && !data))
        return -1;
    const int64_t p = source_->getPosition();
    if (p < 0)
        return -1;
    if (count == 0)
        return 0;
    // The last frame is inclusive: 50 frames written at 100 cover 100 to 149.
    const int64_t last = p + count - 1;
    const int64_t F = bytesPerFrame_;
    const int64_t newStart = rangeStart_ < 0 ? p : std::min(p, rangeStart_);
    const int64_t newEnd = rangeStart_ < 0 ? last : std::max(last, rangeEnd_);
    // CmBuffer holds at most 4 GiB less one byte.
    if ((newEnd - newStart + 1) > int64_t(std::numeric_limits<uint32_t>::max()) / F)
        return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);

    if (rangeStart_ < 0) {
        buffer_.setCapacity(uint32_t(count * F));
        buffer_.clear();
        if (!buffer_.append(bytes, uint32_t(count * F)))
            return -1;
        rangeStart_ = p;
        rangeEnd_ = last;
    } else {
        if (p < rangeStart_) {
            const int64_t oldStart = rangeStart_;
            const uint32_t before = buffer_.getCapacity();
            buffer_.insertSpace(uint32_t((oldStart - p) * F));
            // Success is judged by the capacity having grown by exactly the space asked for;
            // rangeStart_ must not move before that, since it says which frame the buffer begins
            // with.
            if (buffer_.getCapacity() != before + uint32_t((oldStart - p) * F))
                return -1;
            // The start moves first because bufferFrame must count from the new one. With 10 to 19
            // held and 3 frames written at 4, six frames of space are added: 4 to 6 are for this
            // write, and 7 to 9 come from the source.
            rangeStart_ = p;
            // The frames between this write's end and the old start are the source's.
            if (last + 1 < oldStart && !fillFromSource(last + 1, oldStart - last - 1, bufferFrame(last + 1)))
                return -1;
        }
        if (rangeEnd_ < last) {
            // Capacity is brought to exactly the old range and all of it counted as used, so that
            // the growth below continues right after the old last frame.
            buffer_.setCapacity(uint32_t((rangeEnd_ - rangeStart_ + 1) * F));
            if (buffer_.getCapacity() != uint32_t((rangeEnd_ - rangeStart_ + 1) * F))
                return -1;
            buffer_.setLength(buffer_.getCapacity());
            // A write past the end: the frames between the old end and it are the source's.
            if (p > rangeEnd_ + 1) {
                const int64_t gap = p - rangeEnd_ - 1;
                buffer_.setCapacity(uint32_t((p - rangeStart_) * F));
                if (buffer_.getCapacity() != uint32_t((p - rangeStart_) * F) ||
                    !fillFromSource(rangeEnd_ + 1, gap, bufferFrame(rangeEnd_ + 1)))
                    return -1;
            }
            rangeEnd_ = last;
        }
        // Cutting the used length makes append land on frame p. With 10 to 19 held and 3 frames
        // written at 12, the length drops to 2 frames and append replaces 12 to 14; frames 15 to
        // 19 stay in memory and count again once the length is set back below.
        buffer_.setLength(uint32_t((p - rangeStart_) * F));
        if (!buffer_.append(bytes, uint32_t(count * F)))
            return -1;
    }
    // The used length always covers the whole range, so the buffer is the range.
    buffer_.setLength(uint32_t((rangeEnd_ - rangeStart_ + 1) * F));
    // Moves the shared cursor past the write, as a plain stream would, and also undoes the moves
    // made while filling from the source.
    const int64_t moved = source_->setPosition(p + count);
    return moved < 0 ? moved : count;
}

int64_t AudioManipStream::readFrames(int64_t count, void* out)
{
    if (!source_)
        return -1;
    const int64_t p = source_->getPosition();
    const int64_t last = p + count - 1;
    const int64_t S = rangeStart_;
    const int64_t E = rangeEnd_;
    // Three ways to overlap the range: the read starts in it, ends in it, or reaches beyond it on
    // both sides. A read that touches none of it, or has bad arguments, goes to the source
    // unchanged.
    const bool startIn = S >= 0 && S <= p && p <= E;
    const bool endIn = S >= 0 && S <= last && last <= E;
    const bool covers = S >= 0 && p < S && last > E;
    if (count <= 0 || !out || p < 0 || (!startIn && !endIn && !covers))
        return source_->readFrames(count, out);

    const int64_t F = bytesPerFrame_;
    auto* dest = static_cast<uint8_t*>(out);
    // A source read that comes up short counts as a failure here, so a read that mixes buffer and
    // source answers the full count or -1.
    auto sourceRead = [&](int64_t frames, uint8_t* at) { return frames <= 0 || source_->readFrames(frames, at) == frames; };

    if (startIn && endIn) {
        std::memcpy(dest, bufferFrame(p), size_t(count * F));
        // Nothing was read from the source, so its position has to be advanced by hand for the
        // next call to carry on from there.
        source_->setPosition(p + count);
        return count;
    }
    if (startIn) {
        const int64_t k = E - p + 1;
        std::memcpy(dest, bufferFrame(p), size_t(k * F));
        // The source must skip the frames the buffer supplied before it delivers the rest.
        source_->setPosition(E + 1);
        return sourceRead(count - k, dest + k * F) ? count : -1;
    }
    if (endIn) {
        // With 10 to 19 held, 10 frames read at 5 take k = 5 from the source, 5 to 9, and the
        // other 5 from the buffer, 10 to 14; the cursor ends at 15. The source already stands at
        // p, so its part is read first without a seek.
        const int64_t k = S - p;
        if (!sourceRead(k, dest))
            return -1;
        std::memcpy(dest + k * F, bufferFrame(S), size_t((count - k) * F));
        source_->setPosition(last + 1);
        return count;
    }
    // The read surrounds the range: with 10 to 19 held, 20 frames at 5 split into k = 5 from the
    // source, m = 10 from the buffer and 5 more from the source, starting at 20.
    const int64_t k = S - p;
    const int64_t m = E - S + 1;
    if (!sourceRead(k, dest))
        return -1;
    std::memcpy(dest + k * F, bufferFrame(S), size_t(m * F));
    source_->setPosition(E + 1);
    return sourceRead(count - k - m, dest + (k + m) * F) ? count : -1;
}

void registerAudioManipStreamClasses()
{
    registerClass<AudioManipStream>(AudioStream::classRecord(), &createDefaultInstance<AudioManipStream>);
}

} // namespace lumetra
