/*
 * Turns AC-3 streams into 16-bit samples on reading and encodes float blocks into frames or bursts
 * on writing. A read takes bytes through readFrame and the decoder into sampleFifo_, which
 * readFrames then empties; frameOffsets supplies the stream's length and the seek targets. A write
 * gathers one block per channel, encodes them when the last has come and hands the result to
 * putFrames. Both directions share position_, which counts sample frames while reading but payload
 * bytes while writing. readHeader has to come before reads and writeHeader before writes;
 * updateHeader ends a write by flushing the encoder.
 */
#include "audio/files/codecs/AC3FileHandler.h"

#include "audio/files/codecs/AC3Decoder.h"
#include "audio/files/codecs/AC3EncoderUnit.h"
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"
#include "platform/dialogs/Alerts.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace lumetra {

namespace {

constexpr const char* kInfoAttribute = "Info String Attribute";
// The sync information and the bit stream information fit in the first 64
// bytes; with a time-code prefix 16 more.
constexpr int32_t kHeaderBytes = 80;
// The largest frame (640 kbit/s at 32 kHz) and a prefix.
constexpr int32_t kMaxFrameBytes = 3840 + AC3FrameInfo::kPrefixBytes;

FFileType& ac3Type()
{
    static auto* type = new FFileType("Dolby Digital File", ".ac3", "ac3", "ac3", "audio/x-ac3", nullptr);
    return *type;
}

// One list for the whole process. readHeader turns it into a handler's channel map, so a change
// reaches only files whose header is read afterwards.
std::vector<AC3Speaker>& speakerArrangement()
{
    static std::vector<AC3Speaker> speakers;
    return speakers;
}

// The thread that ran the start-up hooks: the main thread, the only one that may show an
// alert. Elsewhere a question is answered as Cancel and a notice is not shown.
std::thread::id& mainThread()
{
    // A default id matches no running thread, so no alert is shown until startUp has stored the
    // real one.
    static std::thread::id id;
    return id;
}

bool onMainThread()
{
    return std::this_thread::get_id() == mainThread();
}

AudioFileHandler* makeAC3FileHandler(AudioFile* file)
{
    return new AC3FileHandler(file);
}

CmObject* createAC3FileHandler()
{
    return new AC3FileHandler(nullptr);
}

// The decoder's float as a 16-bit sample: times 2^15, rounded half away from zero and
// clipped, as every integer sample is written.
int16_t toInt16(float v)
{
    // The limit is the first value whose rounding would reach 32768: (1 - 2^-16) x 32768 + 0.5 is
    // exactly 32768, one more than the type holds.
    if (v >= 1.0f - 0x1p-16f)
        return 32767;
    if (v < -1.0f)
        return -32768;
    // The cast cuts towards zero, so the half added with the sign of v does the rounding: -1.0
    // becomes -32768.5 and then -32768.
    const float scaled = v < 0.0f ? v * 32768.0f - 0.5f : v * 32768.0f + 0.5f;
    return int16_t(scaled);
}

// The file stores little-endian samples; the queue holds them as stored.
int16_t stored(int16_t sample)
{
    if constexpr (std::endian::native == std::endian::big)
        return int16_t(uint16_t(sample) >> 8 | uint16_t(sample) << 8);
    return sample;
}

} // namespace

// file may be null, as createAC3FileHandler passes it. The map starts as identity, so channels
// keep the decoder's order until a header has been parsed.
AC3FileHandler::AC3FileHandler(AudioFile* file) : AudioFileHandler(file)
{
    if (file_)
        file_->setFileFlag(AudioFile::kCompressed, true);
    for (int32_t i = 0; i < AC3FrameInfo::kMapSize; ++i)
        channelMap_[size_t(i)] = int16_t(i);
}

AC3FileHandler::~AC3FileHandler()
{
    if (codecInstance_)
        codecInstance_->release();
}

void AC3FileHandler::setSpeakerArrangement(std::vector<AC3Speaker> speakers)
{
    speakerArrangement() = std::move(speakers);
}

const FFileType* AC3FileHandler::getFileType(int32_t index)
{
    return index == 0 ? &ac3Type() : nullptr;
}

bool AC3FileHandler::startUp()
{
    // The thread that comes here is the one allowed to show alerts from now on.
    mainThread() = std::this_thread::get_id();
    FFileType& type = ac3Type();
    type.setDescription(tr("Dolby Digital File"));
    FFileType::registerType(type);
    // No probe: only the type (the extension) gives a file this handler.
    return AudioFile::registerHandler(type, &makeAC3FileHandler, nullptr,
                                      AMetaHandler::kRegistered | AMetaHandler::kWritable | AMetaHandler::kEncoded);
}

bool AC3FileHandler::openRead(int32_t fileSystemMode)
{
    if (fileSystemMode & 2)
        return false;
    if (!AudioFileHandler::openRead(fileSystemMode))
        return false;
    byteStream_->rewind();
    readOffset_ = 0;
    position_ = 0;
    state_ = kReading;
    frameCounter_ = 0;
    firstBlock_ = true;
    return true;
}

bool AC3FileHandler::openWrite()
{
    // Set before the base class opens the file and put back if that fails, so a failed open leaves
    // a handler that refuses writeFrames.
    state_ = kWriting;
    position_ = 0;
    frameCounter_ = 0;
    samplesTaken_ = 0;
    flushed_ = false;
    if (AudioFileHandler::openWrite())
        return true;
    state_ = kReading;
    return false;
}

namespace {

void putLe16(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void putLe32(uint8_t* at, uint32_t v)
{
    putLe16(at, v & 0xFFFF);
    putLe16(at + 2, v >> 16);
}

// A RIFF chunk size is 32 bits.
constexpr int64_t kMaxWaveData = 0xFFFFFFFFll - AC3FileHandler::kWaveHeaderBytes;

int32_t intAttributeOr(AudioFile& file, const char* name, int32_t fallback)
{
    int32_t value = 0;
    return file.getIntAttribute(name, value) ? value : fallback;
}

} // namespace

// Writes the numbers byte by byte, so the result does not depend on the host's byte order. The
// RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data. Two channels of 2 bytes
// make 4 bytes per sample frame, so 48000 Hz gives 192000 bytes per second.
void AC3FileHandler::waveHeader(uint8_t* h, int32_t rate, uint32_t dataBytes)
{
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);
    putLe16(h + 22, 2);
    putLe32(h + 24, uint32_t(rate));
    putLe32(h + 28, uint32_t(rate) * 4);
    putLe16(h + 32, 4);
    putLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
}

// A burst is as long as the PCM it stands for: 1536 sample frames of 4 bytes are 6144 bytes, so
// the stream keeps its playing time.
bool AC3FileHandler::burst(const uint8_t* frame, int32_t bytes, uint8_t* out)
{
    // Byte 5 is read below, hence at least 6 bytes. The 8 header bytes leave 6136 for the frame,
    // whose 49088 bits still fit the 16-bit length word.
    if (!frame || bytes < 6 || bytes > kBurstBytes - 8)
        return false;
    std::memset(out, 0, size_t(kBurstBytes));
    // The low three bits of byte 5 are the bsmod. With bsmod 0 and 1792 bytes the last two header
    // words are 1 and 14336.
    const int32_t bsmod = frame[5] & 7;
    putLe16(out, 0xF872);
    putLe16(out + 2, 0x4E1F);
    putLe16(out + 4, uint32_t(bsmod) * 256 + 1);
    putLe16(out + 6, uint32_t(bytes) * 8);
    // The frame's big-endian words become little-endian ones; an odd last byte is the
    // high byte of a word padded with zero.
    for (int32_t i = 0; i < bytes; i += 2) {
        out[8 + i + 1] = frame[i];
        out[8 + i] = i + 1 < bytes ? frame[i + 1] : 0;
    }
    return true;
}

bool AC3FileHandler::writeHeader()
{
    if (!file_ || !byteStream_)
        return false;
    AudioFile& file = *file_;
    // Looked up once and retained until the destructor, so the pointer stays good even if the file
    // drops the attribute. A missing attribute or one of another class makes the header fail.
    if (!codecInstance_) {
        codecInstance_ = dynamic_cast<AC3EncoderUnit*>(file.getObjectAttribute(AC3EncoderUnit::kAttribute));
        if (!codecInstance_)
            return false;
        codecInstance_->retain();
    }
    byteStream_->rewind();
    byteStream_->byteOrder = 1;
    file.setBigEndian(1);
    lastChannel_ = -1;
    clearBlocks();
    // Fixed here for the whole write, because putFrames and updateHeader must agree with what was
    // put at the start of the file. The header holds a data size of zero for now and reserves the
    // 44 bytes that updateHeader overwrites.
    waveWrapped_ = intAttributeOr(file, "AddWaveHeader", 0) != 0;
    const int32_t rate = int32_t(file.getSampleRate());
    if (waveWrapped_) {
        uint8_t header[kWaveHeaderBytes];
        waveHeader(header, rate, 0);
        if (byteStream_->write(header, kWaveHeaderBytes) != kWaveHeaderBytes)
            return false;
    }
    // More channels than the blocks hold are refused here rather than dropped later.
    const int32_t channels = intAttributeOr(file, "MaxChannel", 0);
    if (channels < 1 || channels > kWriteChannels)
        return false;
    codecInstance_->setSampleRate(double(rate));
    codecInstance_->setBlockSize(AC3EncoderUnit::kMaxInput);
    codecInstance_->setChannels(channels);
    return codecInstance_->setActive(true);
}

// May be called again: the encoder is flushed a single time, while the Wave header is brought up
// to date on later calls too. Answers true when there is nothing to update.
bool AC3FileHandler::updateHeader(bool)
{
    if (state_ != kWriting || !codecInstance_ || !byteStream_ || !file_)
        return true;
    bool ok = true;
    if (!flushed_ && codecInstance_->isActive()) {
        flushed_ = true;
        // Samples short of a whole frame still make one.
        if (samplesTaken_ > 0 && writeFrames(0, nullptr) < 0)
            ok = false;
        codecInstance_->setActive(false);
    }
    if (waveWrapped_) {
        // Remembered so that the stream can return to its end after the header is rewritten. ok
        // stands last in the chain below, which lets the header be written even after a failed
        // flush.
        const int64_t end = byteStream_->tell();
        uint8_t header[kWaveHeaderBytes];
        waveHeader(header, int32_t(file_->getSampleRate()), uint32_t(std::min(position_, kMaxWaveData)));
        ok = byteStream_->seek(0, kSeekFromStart) == 0 && byteStream_->write(header, kWaveHeaderBytes) == kWaveHeaderBytes
            && byteStream_->seek(end, kSeekFromStart) == end && ok;
    }
    return ok;
}

void AC3FileHandler::clearBlocks()
{
    for (auto& block : blocks_)
        block.clear();
}

// Raw frames go out in one piece. Bursts need the frame boundaries, so the encoder's output is
// parsed and cut there. The caller, writeFrames, has already checked file_ and byteStream_.
bool AC3FileHandler::putFrames(const uint8_t* frames, int32_t bytes)
{
    const bool bursts = waveWrapped_ || intAttributeOr(*file_, "PreviewMode", 0) != 0;
    if (!bursts) {
        if (byteStream_->write(frames, bytes) != bytes)
            return false;
        position_ += bytes;
        return true;
    }
    // A call may complete more than one frame (the flush): a burst each.
    uint8_t out[kBurstBytes];
    AC3FrameInfo info;
    for (int32_t at = 0; at < bytes;) {
        // The size from the frame's own header moves the loop on. Bytes that begin no whole frame
        // fail the call, though the bursts before them are already written.
        const int32_t size = info.parseSyncInfo(frames + at, bytes - at);
        if (size < 1 || size > bytes - at || !burst(frames + at, size, out))
            return false;
        // Checked before the write, so the data size stays within what the 32-bit header fields
        // can state.
        if (waveWrapped_ && position_ + kBurstBytes > kMaxWaveData)
            return false;
        if (byteStream_->write(out, kBurstBytes) != kBurstBytes)
            return false;
        position_ += kBurstBytes;
        at += size;
    }
    return true;
}

// One call brings one channel, kept in blocks_ until the last has arrived. With MaxChannel 6, the
// calls for channels 0 to 4 only store their samples and answer count; the one for channel 5
// encodes all six together. A count of 0 flushes the encoder, which is how updateHeader uses it.
int64_t AC3FileHandler::writeFrames(int64_t count, const void* buffer)
{
    if (!codecInstance_ || !byteStream_ || !file_ || file_->getStoredBytesPerFrame() == 0 || state_ != kWriting
        || count < 0 || (count > 0 && !buffer) || count > INT32_MAX / 4)
        return -1;
    AudioFile& file = *file_;
    int32_t channel = 0, channels = 0;
    if (!file.getIntAttribute("Channel", channel) || !file.getIntAttribute("MaxChannel", channels))
        return -1;
    if (channel < 0 || channel >= kWriteChannels || channel >= channels)
        return -1;
    std::vector<float>& block = blocks_[size_t(channel)];
    // Appended, not replaced: two calls in a row for the same channel add up to one longer block.
    const size_t had = block.size();
    block.resize(had + size_t(count));
    if (count > 0)
        std::memcpy(block.data() + had, buffer, size_t(count) * sizeof(float));
    // The channel number may not fall inside a block. If it does, the previous block never got its
    // last channel, so everything gathered is dropped and the call fails.
    if (channel < lastChannel_) {
        lastChannel_ = -1;
        clearBlocks();
        if (onMainThread()) {
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::note;
            request.message = tr("There are not enough activated output channels!");
            request.buttons = {tr("OK")};
            dialogs::alertBackend().run(request);
        }
        return -1;
    }
    lastChannel_ = channel;
    if (count != 0 && channel < channels - 1)
        return count;
    lastChannel_ = -1;
    encoded_.resize(size_t(AC3EncoderUnit::kOutputCapacity));
    int32_t produced = 0;
    if (count == 0) {
        // No input asks the encoder for what it still holds. An answer of 0 is a failure, while
        // producing nothing is not.
        const int32_t answer = codecInstance_->process(nullptr, 0, encoded_.data(), AC3EncoderUnit::kOutputCapacity,
                                                       produced);
        const bool ok = answer != 0 && (produced <= 0 || putFrames(encoded_.data(), produced));
        clearBlocks();
        return ok ? 0 : -1;
    }
    // Channels of one block come with one length: a block that does not is refused
    // rather than encoded with samples missing.
    const size_t samples = blocks_[0].size();
    for (int32_t c = 1; c < channels; ++c) {
        if (blocks_[size_t(c)].size() != samples) {
            clearBlocks();
            return -1;
        }
    }
    const float* inputs[kWriteChannels] = {};
    // The encoder takes at most kMaxInput samples at a time: with 1536, a block of 4096 goes in as
    // 1536, 1536 and 1024. A chunk need not yield output at once.
    for (size_t done = 0; done < samples;) {
        const int32_t chunk = int32_t(std::min<size_t>(samples - done, AC3EncoderUnit::kMaxInput));
        for (int32_t c = 0; c < channels; ++c)
            inputs[c] = blocks_[size_t(c)].data() + done;
        produced = 0;
        const int32_t answer = codecInstance_->process(inputs, chunk, encoded_.data(), AC3EncoderUnit::kOutputCapacity,
                                                       produced);
        if (answer == 0) {
            clearBlocks();
            return -1;
        }
        if (produced > 0) {
            frameCounter_ += 1;
            if (!putFrames(encoded_.data(), std::min(produced, AC3EncoderUnit::kOutputCapacity))) {
                clearBlocks();
                return -1;
            }
        }
        samplesTaken_ += chunk;
        done += size_t(chunk);
    }
    file.setStoredLength(position_);
    clearBlocks();
    return count;
}

// The first frame has to start at byte 0, as no sync search is done here. Its channel count,
// sample rate and bit rate are taken for the whole file.
bool AC3FileHandler::readHeader()
{
    if (!file_ || !byteStream_)
        return false;
    AudioFile& file = *file_;
    byteStream_->byteOrder = 0;
    file.setBigEndian(0);
    file.setFormatTag(0);
    file.getLoopPoints().clear();
    file.setMaxLoops(0);
    file.getAttributeList().removeAll();
    fileSize_ = byteStream_->seek(0, kSeekFromEnd);
    byteStream_->rewind();
    firstBlock_ = true;
    // A short file opens as long as its first frame is whole.
    std::vector<uint8_t> head(4096);
    const int64_t got = fileSize_ > 0 ? byteStream_->read(head.data(), int64_t(head.size())) : 0;
    byteStream_->rewind();
    if (got <= 0)
        return false;
    AC3FrameInfo info;
    const int32_t size = info.parseFrame(head.data(), int32_t(got));
    if (size < 1 || size > got)
        return false;
    frameInfo_ = info;
    channels_ = info.channelCount();
    const auto& speakers = speakerArrangement();
    channelMap_ = info.channelMap(speakers.data(), int32_t(speakers.size()));
    if (!file.getObjectAttribute(kInfoAttribute)) {
        CmStr text;
        info.describe(text);
        file.setObjectAttribute(kInfoAttribute, new CmString(text));
    }
    bitRateBps_ = double(info.bitRate) * 1000.0;
    file.setDataOffset(0);
    file.setNumChannels(channels_);
    file.setSampleRate(double(info.sampleRate));
    file.setSampleType(kSampleSigned);
    file.setBitsPerSample(16);
    // Every whole frame holds 1536 samples; the size over the bit rate misses frames whose
    // sizes alternate (44.1 kHz pads every other one).
    offsetsWalked_ = false;
    frameOffsets_.clear();
    // The walk uses fileSize_ and frameInfo_, so both must be set by now. A hundred frames give a
    // length of 153600.
    file.setStoredLength(int64_t(frameOffsets().size()) * AC3Decoder::kFrameSamples);
    byteStream_->rewind();
    return true;
}

// index is an output channel, which the map turns into the decoder channel that has the name. With
// the map 0, 2, 1, 5, 3, 4 of a 3/2 stream with LFE, index 1 leads to decoder channel 2, "R". A
// channel without a name leaves name as it was.
bool AC3FileHandler::getChannelName(int32_t index, CmStr& name)
{
    if (index < 0 || index >= AC3FrameInfo::kMapSize)
        return false;
    if (const char* text = frameInfo_.channelName(channelMap_[size_t(index)]))
        name = CmStr(text);
    return true;
}

// Reads in two steps, because a frame's length is known only from its own first bytes. readOffset_
// is not moved here: fill does that once the frame has been decoded or skipped.
int32_t AC3FileHandler::readFrame()
{
    // Fewer bytes than a sync information are no frame but the end.
    if (readOffset_ + AC3FrameInfo::kSyncInfoBytes > fileSize_)
        return 0;
    frame_.resize(kMaxFrameBytes);
    // Sought afresh for each frame, since frameOffsets and findSyncFrom move the stream too.
    if (byteStream_->seek(readOffset_, kSeekFromStart) != readOffset_)
        return 0;
    const int64_t want = std::min<int64_t>(kHeaderBytes, fileSize_ - readOffset_);
    const int64_t got = byteStream_->read(frame_.data(), want);
    if (got <= 0)
        return 0;
    const int32_t size = frameInfo_.parseSyncInfo(frame_.data(), int32_t(got));
    if (size < 1 || size > kMaxFrameBytes)
        return -1;
    // The smallest frame, 32 kbit/s at 48 kHz, has 128 bytes, more than the 80 read so far, so the
    // rest has to be fetched.
    if (size > got) {
        // A frame cut off by the end of the file is the end of the stream.
        if (readOffset_ + size > fileSize_)
            return 0;
        if (byteStream_->read(frame_.data() + got, size - got) != size - got)
            return 0;
    }
    // A frame whose bit stream information does not parse is a bad frame too.
    return frameInfo_.parseFrame(frame_.data(), size) == size ? size : -1;
}

// Each pass moves on by at least one byte, and fewer than 2 bytes cannot hold a sync word, so the
// loop ends.
int64_t AC3FileHandler::findSyncFrom(int64_t from)
{
    std::vector<uint8_t> window(4096);
    while (from < fileSize_) {
        if (byteStream_->seek(from, kSeekFromStart) != from)
            return -1;
        const int64_t got = byteStream_->read(window.data(), int64_t(window.size()));
        if (got < 2)
            return -1;
        const int32_t at = AC3FrameInfo::findSync(window.data(), int32_t(got));
        if (at >= 0)
            return from + at;
        // The last byte may start a sync word the next window completes.
        from += got - 1;
    }
    return -1;
}

bool AC3FileHandler::askSkip()
{
    if (!onMainThread())
        return false;
    char message[256];
    std::snprintf(message, sizeof message,
                  tr("The Dolby frame %d could not be decoded!\nDo you wish to "
                     "ignore this frame and continue importing?"),
                  int(frameCounter_));
    dialogs::AlertRequest request;
    request.kind = dialogs::AlertKind::note;
    request.message = message;
    request.buttons = {tr("Continue"), tr("Cancel")};
    return dialogs::alertBackend().run(request).button == 1;
}

// Interleaves the decoded channels: sample s of output channel c lands at s x channels_ + c. The
// map says which decoder buffer feeds c; an index outside the buffers gives silence.
void AC3FileHandler::queue(int32_t produced)
{
    converted_.resize(size_t(produced) * size_t(channels_));
    for (int32_t c = 0; c < channels_; ++c) {
        const int32_t from = channelMap_[size_t(c)];
        const float* in =
            from >= 0 && from < AC3FrameInfo::kMaxChannels ? channelBuffers_[size_t(from)].data() : nullptr;
        int16_t* out = converted_.data() + c;
        for (int32_t s = 0; s < produced; ++s, out += channels_)
            *out = in ? stored(toInt16(in[s])) : 0;
    }
    const int32_t total = int32_t(converted_.size());
    if (sampleFifo_.capacity() - 1 - sampleFifo_.used() < total) {
        // Grown with what it holds kept.
        std::vector<int16_t> held(size_t(sampleFifo_.used()));
        sampleFifo_.read(held.data(), int32_t(held.size()));
        // The queued samples were taken out before the resize and go back first, so they stay
        // ahead of the new ones.
        sampleFifo_.resize(int32_t(held.size()) + total + kFifoSlack);
        sampleFifo_.write(held.data(), int32_t(held.size()));
    }
    sampleFifo_.write(converted_.data(), total);
}

// wanted counts single samples of all channels together, as the queue does. True with fewer queued
// means that the stream has ended, which readFrames turns into a short read.
bool AC3FileHandler::fill(int64_t wanted)
{
    bool confirmed = false;
    while (sampleFifo_.used() < wanted) {
        // Counted before the read, so the number in the alert starts at 1.
        ++frameCounter_;
        const int64_t start = readOffset_;
        const int32_t size = readFrame();
        if (size == 0)
            return true;
        if (size < 0) {
            if (!confirmed && !askSkip())
                return false;
            confirmed = false;
            // The skip of 18 steps over a 16-byte prefix and the 2-byte sync word behind it, so
            // the search cannot stop at the bad frame's own sync again.
            const int64_t next = findSyncFrom(start + kResyncSkip);
            if (next < 0)
                return true;
            readOffset_ = next;
            continue;
        }
        const int32_t prefix = frameInfo_.isPrefixed() ? AC3FrameInfo::kPrefixBytes : 0;
        const uint8_t* standard = frameInfo_.standardFrame(frame_.data(), size);
        float* outputs[AC3FrameInfo::kMaxChannels];
        for (int32_t c = 0; c < AC3FrameInfo::kMaxChannels; ++c)
            outputs[c] = channelBuffers_[size_t(c)].data();
        int32_t produced = 0;
        const int32_t got =
            standard ? decoder_->decode(standard, size - prefix, outputs, kDecodeCapacity, produced) : 0;
        // The channel count was announced by readHeader and sizes the caller's buffer, so a frame
        // with another count is treated like one that did not decode.
        if (got <= 0 || got != channels_ || produced <= 0) {
            // Asked once: the header failures that the rescan meets are not asked
            // again.
            if (!askSkip())
                return false;
            confirmed = true;
            const int64_t next = findSyncFrom(start + kResyncSkip);
            if (next < 0)
                return true;
            readOffset_ = next;
            continue;
        }
        confirmed = false;
        readOffset_ = start + size;
        queue(std::min(produced, kDecodeCapacity));
    }
    return true;
}

// count is in sample frames, but decoding goes by whole AC-3 frames, and the surplus stays queued:
// a first read of 1000 decodes 1536 and leaves 536 per channel for the next call.
int64_t AC3FileHandler::readFrames(int64_t count, void* buffer)
{
    // The bound on count keeps count x channels_ + kFifoSlack within 32 bits, which the queue
    // sizes below rely on.
    if (count <= 0 || !buffer || !file_ || !byteStream_ || file_->getStoredBytesPerFrame() == 0 || state_ != kReading ||
        channels_ < 1 || count > (INT32_MAX - kFifoSlack) / channels_)
        return -1;
    if (!decoder_) {
        decoder_ = AC3Decoder::create();
        if (!decoder_) {
            if (!onMainThread())
                return -1;
            dialogs::AlertRequest request;
            request.kind = dialogs::AlertKind::note;
            request.message = tr("In order to read a Dolby Digital file you need the "
                                 "SorvaneDolbyDigitalDecoder plug-in!");
            request.buttons = {tr("OK")};
            dialogs::alertBackend().run(request);
            return -1;
        }
    }
    if (frameInfo_.frameSize <= 0)
        return -1;
    // Frames past a damaged one are not announced, so they are not delivered.
    count = std::min(count, file_->getStoredLength() - position_);
    if (count <= 0)
        return 0;
    const int32_t wanted = int32_t(count) * channels_;
    // The set-up waits for the first read, because the queue's size depends on the count asked
    // for. The channel buffers need their full length before fill hands out pointers to them.
    if (firstBlock_) {
        frameCounter_ = 0;
        if (sampleFifo_.capacity() - 1 < wanted)
            sampleFifo_.resize(wanted + kFifoSlack);
        else
            sampleFifo_.resize(sampleFifo_.capacity());
        for (auto& b : channelBuffers_)
            b.assign(kDecodeCapacity, 0.0f);
        decoder_->reset();
        firstBlock_ = false;
    }
    if (!fill(wanted))
        return -1;
    // A frame the user chose to skip at the alert is not delivered: the alert said so.
    const int32_t moved = sampleFifo_.read(static_cast<int16_t*>(buffer), std::min(wanted, sampleFifo_.used()));
    const int64_t frames = moved / channels_;
    position_ += frames;
    return frames;
}

// Steps from header to header without decoding: each size gives the next offset, such as 0, 1792,
// 3584 at 448 kbit/s and 48 kHz. The result is kept until readHeader asks for a new walk.
const std::vector<int64_t>& AC3FileHandler::frameOffsets()
{
    if (offsetsWalked_)
        return frameOffsets_;
    offsetsWalked_ = true;
    frameOffsets_.clear();
    // A copy, so that the walk leaves frameInfo_ as the last frame read set it.
    AC3FrameInfo info = frameInfo_;
    uint8_t header[kHeaderBytes];
    int64_t at = 0;
    while (at < fileSize_ && byteStream_->seek(at, kSeekFromStart) == at) {
        const int64_t got = byteStream_->read(header, std::min<int64_t>(kHeaderBytes, fileSize_ - at));
        const int32_t size = got > 0 ? info.parseSyncInfo(header, int32_t(got)) : -1;
        if (size < 1 || at + size > fileSize_) {
            // As a read does: past a broken frame to the next sync word.
            const int64_t next = findSyncFrom(at + kResyncSkip);
            if (next < 0)
                break;
            at = next;
            continue;
        }
        frameOffsets_.push_back(at);
        at += size;
    }
    return frameOffsets_;
}

// Seeks by decoding up to the target. For frame 5000, index is 3 and from is 2: decoding starts at
// 3072, and reads of 1536 and 392 are thrown away. The answer is the position reached, short of
// the target if decoding stops early.
int64_t AC3FileHandler::setPosition(int64_t frame)
{
    if (frame == position_)
        return frame;
    if (!byteStream_ || state_ != kReading || frame < 0 || channels_ < 1)
        return -1;
    // From the frame before the target's, so that the overlap the decoder carries
    // into the target's frame is the one a straight read has.
    const std::vector<int64_t>& offsets = frameOffsets();
    const int64_t index = frame / AC3Decoder::kFrameSamples;
    const int64_t from = std::max<int64_t>(0, index - 1);
    if (offsets.empty() || from >= int64_t(offsets.size()))
        return -1;
    if (!decoder_ || firstBlock_) {
        // The first read sets everything up, then this one starts over.
        std::vector<int16_t> one(static_cast<size_t>(channels_));
        // This read creates the decoder, sizes the buffers and clears firstBlock_. Left for later,
        // that set-up would run inside the loop below and put frameCounter_ back to 0.
        if (readFrames(1, one.data()) < 0)
            return -1;
    }
    decoder_->reset();
    sampleFifo_.resize(sampleFifo_.capacity());
    readOffset_ = offsets[size_t(from)];
    frameCounter_ = from;
    position_ = from * AC3Decoder::kFrameSamples;
    std::vector<int16_t> scratch(size_t(AC3Decoder::kFrameSamples) * size_t(channels_));
    while (position_ < frame) {
        const int64_t step = std::min<int64_t>(frame - position_, AC3Decoder::kFrameSamples);
        const int64_t got = readFrames(step, scratch.data());
        if (got <= 0)
            break;
    }
    return position_;
}

// hook is static, so it is made once however often this is called.
void registerAC3FileHandlerClasses()
{
    registerClass<AC3FileHandler>(AudioFileHandler::classRecord(), &createAC3FileHandler);
    registerAC3EncoderUnitClasses();
    static FInitializer hook(&AC3FileHandler::startUp, "AC3FileHandler");
}

} // namespace lumetra
