/*
 * Presents ALSA PCMs as audio devices with an input and an output side, and runs client procedures
 * on one blocking I/O thread per running device. Probing fills each side's format list; a start
 * opens the PCMs at one rate and block size, and the thread then loops: read a period, convert to
 * float, call the procedures, convert back, write. The mutex guards the device table and the
 * properties, while the I/O thread takes no lock and reports through atomic flags. A watcher
 * thread polls those flags, rescans the cards and calls listeners with the lock released.
 */
#include "platform/audio/AlsaAudio.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/audio/BackendSupport.h"
#include "platform/audio/VirtualAudio.h"
#include "platform/posix/PosixScheduler.h"
#include "platform/posix/PosixThread.h"

namespace lumetra::audio {

namespace {

// Limits on the block size offered to clients, even when the PCM reports a wider range: periods of
// 16 to 8192 frames are shown as 32 to 2048.
constexpr uint32_t kMinFrames = 32;
constexpr uint32_t kMaxFrames = 2048;
// Periods per ALSA buffer: a block of 512 frames asks for a buffer of 1024, and prefill() queues
// this many blocks of silence.
constexpr uint32_t kPeriods = 2;
// With eight procedures registered on a device, deviceAddIOProc() refuses a ninth.
constexpr uint32_t kMaxProcs = 8;
// Applies to the minimum and maximum a PCM reports. A plugin PCM can report a huge maximum, which
// would otherwise be listed as a channel count of its own.
constexpr uint32_t kMaxListedChannels = 64;
constexpr double kRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
constexpr uint32_t kChannelCounts[] = {1, 2, 4, 6, 8, 10, 12, 16, 24, 32};
// The order counts: within one rate and channel count, formats are listed in this order, and the
// first one listed is the fallback for a side without 16-bit stereo at 44.1 kHz.
constexpr AlsaSampleFormat kFormats[] = {AlsaSampleFormat::s16, AlsaSampleFormat::s24Packed,
                                         AlsaSampleFormat::s32, AlsaSampleFormat::float32};

// The names are all little-endian, to match the byte order that the converters below read and
// write. The 24-bit one is the three-byte layout, not 24 bits in a four-byte word.
snd_pcm_format_t alsaFormat(AlsaSampleFormat f) {
    switch (f) {
    case AlsaSampleFormat::s16: return SND_PCM_FORMAT_S16_LE;
    case AlsaSampleFormat::s24Packed: return SND_PCM_FORMAT_S24_3LE;
    case AlsaSampleFormat::s32: return SND_PCM_FORMAT_S32_LE;
    case AlsaSampleFormat::float32: return SND_PCM_FORMAT_FLOAT_LE;
    }
    return SND_PCM_FORMAT_UNKNOWN;
}

uint32_t bytesPerSample(AlsaSampleFormat f) {
    switch (f) {
    case AlsaSampleFormat::s16: return 2;
    case AlsaSampleFormat::s24Packed: return 3;
    default: return 4;
    }
}

// One packet is one frame, so both byte counts are equal: packed 24-bit stereo gives 3 * 2 = 6
// bytes.
StreamFormat physicalFormat(double rate, uint32_t channels, AlsaSampleFormat f) {
    StreamFormat s;
    s.sampleRate = rate;
    s.formatID = kFormatLinearPCM;
    s.formatFlags = kFormatFlagIsPacked | (f == AlsaSampleFormat::float32 ? kFormatFlagIsFloat : 0);
    s.bytesPerFrame = s.bytesPerPacket = bytesPerSample(f) * channels;
    s.framesPerPacket = 1;
    s.channelsPerFrame = channels;
    s.bitsPerChannel = f == AlsaSampleFormat::s16 ? 16 : f == AlsaSampleFormat::s24Packed ? 24 : 32;
    return s;
}

// The inverse of physicalFormat(). An unknown integer depth leaves *f untouched, so a caller that
// ignores the result needs a valid value in it beforehand.
bool sampleFormatOf(const StreamFormat& s, AlsaSampleFormat* f) {
    if (s.formatFlags & kFormatFlagIsFloat) {
        *f = AlsaSampleFormat::float32;
        return s.bitsPerChannel == 32;
    }
    switch (s.bitsPerChannel) {
    case 16: *f = AlsaSampleFormat::s16; return true;
    case 24: *f = AlsaSampleFormat::s24Packed; return true;
    case 32: *f = AlsaSampleFormat::s32; return true;
    default: return false;
    }
}



} // namespace

// The count is in single samples, not frames: a stereo block of 512 frames passes 1024. Integers
// are divided by the size of their negative full scale, so s16 spans -1.0 to 32767/32768.
void alsaToFloat(AlsaSampleFormat format, const uint8_t* in, float* out, size_t samples) {
    switch (format) {
    case AlsaSampleFormat::s16:
        for (size_t i = 0; i < samples; ++i, in += 2)
            out[i] = static_cast<float>(static_cast<int16_t>(in[0] | (in[1] << 8))) / 32768.0f;
        break;
    case AlsaSampleFormat::s24Packed:
        for (size_t i = 0; i < samples; ++i, in += 3) {
            // The three bytes go into the top of the word so that bit 23 lands on the sign bit,
            // and the shift back down extends it: ff ff ff becomes 0xffffff00 and then -1.
            const auto v = static_cast<int32_t>((uint32_t(in[0]) << 8) | (uint32_t(in[1]) << 16) |
                                                (uint32_t(in[2]) << 24)) >> 8;
            out[i] = static_cast<float>(v) / 8388608.0f;
        }
        break;
    case AlsaSampleFormat::s32:
        for (size_t i = 0; i < samples; ++i, in += 4) {
            const auto v = static_cast<int32_t>(uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) |
                                                (uint32_t(in[3]) << 24));
            // Float holds 24 significant bits, so the lowest bits of a loud 32-bit sample are
            // rounded away at this last cast.
            out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
        }
        break;
    case AlsaSampleFormat::float32:
        std::memcpy(out, in, samples * 4);  // little-endian host
        break;
    }
}

// The reverse of alsaToFloat(), with the same sample count. Integer formats limit the input to
// -1.0 to 1.0; float32 is copied as it is, so values beyond full scale reach the PCM.
void floatToAlsa(AlsaSampleFormat format, const float* in, uint8_t* out, size_t samples) {
    auto scaled = [](float v, double full) {
        const double c = std::clamp(static_cast<double>(v), -1.0, 1.0) * full;
        // The positive end stops one short, as two's complement has no +32768: for s16, 1.0 scales
        // to 32768 and is stored as 32767, while -1.0 is stored as -32768 and 0.5 as 16384.
        return static_cast<int64_t>(std::clamp(std::lround(c), -static_cast<long>(full), static_cast<long>(full) - 1));
    };
    switch (format) {
    case AlsaSampleFormat::s16:
        for (size_t i = 0; i < samples; ++i, out += 2) {
            // Conversion to unsigned wraps a negative value to its two's complement bits, so -1
            // becomes 0xffff and can be split into bytes with plain shifts, lowest byte first.
            const auto v = static_cast<uint16_t>(scaled(in[i], 32768.0));
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
        }
        break;
    case AlsaSampleFormat::s24Packed:
        for (size_t i = 0; i < samples; ++i, out += 3) {
            const auto v = static_cast<uint32_t>(scaled(in[i], 8388608.0));
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
        }
        break;
    case AlsaSampleFormat::s32:
        for (size_t i = 0; i < samples; ++i, out += 4) {
            const auto v = static_cast<uint32_t>(scaled(in[i], 2147483648.0));
            out[0] = static_cast<uint8_t>(v);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v >> 16);
            out[3] = static_cast<uint8_t>(v >> 24);
        }
        break;
    case AlsaSampleFormat::float32:
        std::memcpy(out, in, samples * 4);
        break;
    }
}

// --- Devices ------------------------------------------------------------------------------------

struct AlsaAudio::Side {
    // Assigned for an absent side too; findStream() checks present, so such an id is never
    // resolved.
    StreamID stream = 0;
    bool present = false;
    // Filled once by probing. A present side has at least one entry, which format() depends on.
    std::vector<StreamFormat> formats;
    // Index into formats; changed only while the device has no I/O thread.
    int32_t current = 0;
    // The block sizes this side accepts, already limited to kMinFrames and kMaxFrames.
    ValueRange periods{kMinFrames, kMaxFrames};
    // Zero makes openSide() skip this side. The flag is read at each opening, including one the
    // I/O thread makes during recovery.
    uint32_t enabled = 1;
    // While running.
    snd_pcm_t* pcm = nullptr;
    // This and channels are taken from the format at opening, and transfer() works out its byte
    // steps from them.
    AlsaSampleFormat sample = AlsaSampleFormat::s16;
    uint32_t channels = 0;
    // One block in the card's own layout; samples below holds the same block as interleaved
    // floats, which is the memory the procedures see.
    std::vector<uint8_t> raw;
    std::vector<float> samples;
    // The buffer the PCM granted; the I/O thread sets it when it opens the PCM again.
    std::atomic<uint32_t> bufferFrames{0};

    // Call it only on a present side: an empty format list has no element to return.
    const StreamFormat& format() const { return formats[static_cast<size_t>(current)]; }
};

// One PCM name with its two directions. Fields that the I/O thread and other threads both touch
// during a run are atomic; the block size and the formats are plain fields because the setters
// refuse to change them while the thread handle is set.
struct AlsaAudio::Device {
    DeviceID id = 0;
    // Negative for a PCM that is not tied to a card, which scanCards() then leaves alone.
    int32_t card = -1;
    std::string pcm;
    std::string name;
    std::string maker;
    uint32_t transport = kTransportBuiltIn;
    // Cleared when the card disappears. The entry itself stays in devices_, so its id still
    // resolves and a running thread keeps its Device; a card that comes back under the same index
    // gets a new entry with new ids.
    bool listed = true;
    // Goes false when the card is gone or the I/O thread gives up, and is not set again:
    // deviceStart() answers kBadDevice from then on.
    std::atomic<bool> alive{true};
    // Frames per block, which is also the ALSA period of both sides.
    uint32_t frameSize = 512;
    Side input;
    Side output;

    // The client data is passed back on a call but plays no part in removal.
    struct Listener {
        uint32_t channel;
        bool isInput;
        PropertyID property;
        DeviceListener listener;
        void* clientData;
    };
    std::vector<Listener> listeners;

    // The procedures; the I/O thread reads them without a lock, so the slots never move.
    struct Proc {
        std::atomic<IOProc> proc{nullptr};
        std::atomic<void*> clientData{nullptr};
        std::atomic<bool> started{false};
    };
    // A slot is free while its proc is null. A registered procedure is called only while started
    // is set too.
    Proc procs[kMaxProcs];

    // Set from a successful start until stopLocked() has joined the thread. It stays set when
    // run() ends by itself after a loss, so a stop is still needed to join it and close the PCMs.
    posix::ThreadHandle thread = nullptr;
    std::atomic<bool> stop{false};
    // An error for the next transfer to answer, zero for none.
    std::atomic<int> injected{0};
    // Blocks completed since the last start; a block lost to an error is not counted.
    std::atomic<uint64_t> cycles{0};
    // Raised by the I/O thread and taken by the watcher with an exchange, as lost is. Several
    // overloads between two looks of the watcher become one notification.
    std::atomic<bool> overloaded{false};
    std::atomic<bool> lost{false};
    // Start of the current block in frames. The I/O thread advances it without a lock;
    // startLocked() clears it before that thread exists.
    uint64_t sampleTime = 0;
    // Raw storage for a BufferList whose data pointer leads into the side's samples, so that
    // vector must not be reallocated during a run.
    std::vector<uint8_t> inputList;
    std::vector<uint8_t> outputList;

    Side& side(bool isInput) { return isInput ? input : output; }
    // Judged by the flags rather than by open PCMs, so that the delays can be answered before a
    // start as well.
    bool duplex() const { return input.present && input.enabled && output.present && output.enabled; }
    // Frames between the moment a block is processed and its samples: a captured block is
    // processed once its last frame is in; a played one is heard after what is queued ahead
    // of it, the prefill less the period just drained on a duplex device and the whole
    // buffer on playback alone, which keeps it full.
    uint32_t inputDelay() const { return frameSize; }
    // With blocks of 512, a duplex device answers 512 * (2 - 1) = 512. Playback alone answers the
    // granted buffer, say 1536, or the expected 1024 while the PCM is closed.
    uint32_t outputDelay() const {
        if (duplex()) return frameSize * (kPeriods - 1);
        const uint32_t granted = output.bufferFrames.load(std::memory_order_relaxed);
        return granted ? granted : frameSize * kPeriods;
    }
    // Callers clear their own procedure's flag first; false then means that it was the last one
    // and the thread can be stopped.
    bool anyStarted() const {
        for (const Proc& p : procs)
            if (p.started.load()) return true;
        return false;
    }
    int32_t run();
    int transfer(Side& side, bool read);
    int prefill();
    Status open(double rate);
    int recover(int error, double rate);
};

namespace {

// Takes the place of ALSA's error handler during probing and drops the message.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Opens the PCM side without waiting for a busy device and lists what it accepts.
bool probeSide(const std::string& pcmName, bool isInput, AlsaAudio::Side& side) {
    // On failure side.present stays false, and that flag is what addDevice() looks at, not the
    // result.
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), isInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                     SND_PCM_NONBLOCK) < 0)
        return false;
    // Holds every configuration of the PCM with interleaved access; trial is a working copy
    // narrowed for one combination at a time.
    snd_pcm_hw_params_t* any = nullptr;
    snd_pcm_hw_params_malloc(&any);
    snd_pcm_hw_params_t* trial = nullptr;
    snd_pcm_hw_params_malloc(&trial);
    snd_pcm_hw_params_any(pcm, any);
    snd_pcm_hw_params_set_access(pcm, any, SND_PCM_ACCESS_RW_INTERLEAVED);
    unsigned int maxChannels = 0;
    snd_pcm_hw_params_get_channels_max(any, &maxChannels);
    unsigned int minChannels = 0;
    snd_pcm_hw_params_get_channels_min(any, &minChannels);
    // The reported limits join the table so that hardware with an unusual fixed count, such as 18
    // channels, still gets a format. Sorting and unique() then drop a limit that the table already
    // has.
    std::vector<uint32_t> counts(std::begin(kChannelCounts), std::end(kChannelCounts));
    if (minChannels <= kMaxListedChannels) counts.push_back(minChannels);
    if (maxChannels <= kMaxListedChannels) counts.push_back(maxChannels);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    for (double rate : kRates)
        for (uint32_t channels : counts)
            for (AlsaSampleFormat f : kFormats) {
                // Setting a parameter narrows the space for good, so each combination starts from
                // a fresh copy.
                snd_pcm_hw_params_copy(trial, any);
                // The tests look at each value alone; the set calls narrow one after another and
                // so prove that the three work together. A card may do 192 kHz and 8 channels, yet
                // not both at once. The direction 0 asks for the exact rate.
                if (snd_pcm_hw_params_test_rate(pcm, trial, static_cast<unsigned>(rate), 0) == 0 &&
                    snd_pcm_hw_params_test_channels(pcm, trial, channels) == 0 &&
                    snd_pcm_hw_params_test_format(pcm, trial, alsaFormat(f)) == 0 &&
                    snd_pcm_hw_params_set_rate(pcm, trial, static_cast<unsigned>(rate), 0) == 0 &&
                    snd_pcm_hw_params_set_channels(pcm, trial, channels) == 0 &&
                    snd_pcm_hw_params_set_format(pcm, trial, alsaFormat(f)) == 0)
                    side.formats.push_back(physicalFormat(rate, channels, f));
            }
    // Taken from the whole space rather than for one format, so a particular format may still
    // refuse a period inside this range when it is opened.
    snd_pcm_uframes_t minPeriod = 0;
    snd_pcm_uframes_t maxPeriod = 0;
    int dir = 0;
    snd_pcm_hw_params_get_period_size_min(any, &minPeriod, &dir);
    snd_pcm_hw_params_get_period_size_max(any, &maxPeriod, &dir);
    side.periods.minimum = static_cast<double>(std::clamp<snd_pcm_uframes_t>(minPeriod, kMinFrames, kMaxFrames));
    side.periods.maximum = static_cast<double>(std::clamp<snd_pcm_uframes_t>(maxPeriod, kMinFrames, kMaxFrames));
    snd_pcm_hw_params_free(trial);
    snd_pcm_hw_params_free(any);
    snd_pcm_close(pcm);
    if (side.formats.empty()) return false;
    // Start on 16-bit stereo at 44.1 kHz when offered, else on the first format.
    for (size_t i = 0; i < side.formats.size(); ++i) {
        const StreamFormat& s = side.formats[i];
        if (s.sampleRate == 44100.0 && s.channelsPerFrame == 2 && s.bitsPerChannel == 16 &&
            !(s.formatFlags & kFormatFlagIsFloat)) {
            side.current = static_cast<int32_t>(i);
            break;
        }
    }
    // Set last, once there is at least one format for format() to return.
    side.present = true;
    return true;
}

// A side that is absent or disabled counts as success and keeps a null pcm, which is how the later
// code knows to pass it by. The PCM is opened in blocking mode, unlike in probeSide(): the waits
// inside reads and writes are what pace the I/O thread.
Status openSide(AlsaAudio::Side& side, const std::string& pcmName, bool isInput, uint32_t frames, double rate) {
    if (!side.present || !side.enabled) return kNoError;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, pcmName.c_str(), isInput ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return kBadDevice;
    const StreamFormat& f = side.format();
    AlsaSampleFormat sample = AlsaSampleFormat::s16;
    sampleFormatOf(f, &sample);
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_malloc(&hw);
    snd_pcm_uframes_t period = frames;
    // The device may settle on another size: 1024 frames asked for can become 1536. The last call
    // of the chain reads back the size granted, and outputDelay() reports that one.
    snd_pcm_uframes_t buffer = frames * kPeriods;
    // The chain ends at the first refusal. The rate is the caller's, not the format's own, so that
    // both sides run at one rate; a side that cannot run at exactly that rate fails here.
    const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                    snd_pcm_hw_params_set_format(pcm, hw, alsaFormat(sample)) == 0 &&
                    snd_pcm_hw_params_set_channels(pcm, hw, f.channelsPerFrame) == 0 &&
                    snd_pcm_hw_params_set_rate(pcm, hw, static_cast<unsigned>(rate), 0) == 0 &&
                    snd_pcm_hw_params_set_period_size(pcm, hw, period, 0) == 0 &&
                    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) == 0 && snd_pcm_hw_params(pcm, hw) == 0 &&
                    snd_pcm_hw_params_get_buffer_size(hw, &buffer) == 0;
    snd_pcm_hw_params_free(hw);
    if (!ok) {
        snd_pcm_close(pcm);
        return kUnspecified;
    }
    // The side is written only after the configuration is accepted, so a failed opening leaves pcm
    // null.
    side.pcm = pcm;
    side.bufferFrames.store(static_cast<uint32_t>(buffer), std::memory_order_relaxed);
    side.sample = sample;
    side.channels = f.channelsPerFrame;
    // Assigning the same number of elements reuses the vector's storage, so after a reopening the
    // addresses in the buffer lists still hold.
    side.raw.assign(static_cast<size_t>(frames) * f.bytesPerFrame, 0);
    side.samples.assign(static_cast<size_t>(frames) * f.channelsPerFrame, 0.0f);
    return kNoError;
}

// Does nothing on a side that is not open, so callers close both without asking. Dropping discards
// the queued frames instead of waiting for them to play, and a zero bufferFrames sends
// outputDelay() back to its estimate.
void closeSide(AlsaAudio::Side& side) {
    if (!side.pcm) return;
    snd_pcm_drop(side.pcm);
    snd_pcm_close(side.pcm);
    side.pcm = nullptr;
    side.bufferFrames.store(0, std::memory_order_relaxed);
}

} // namespace

// A transfer of one block; answers 0 or a negative errno, the injected one first.
int AlsaAudio::Device::transfer(Side& s, bool read) {
    // The exchange takes the error away as it reads it, so just one transfer fails and the next
    // one reaches the PCM again.
    if (const int error = injected.exchange(0)) return error;
    auto remaining = static_cast<snd_pcm_uframes_t>(frameSize);
    uint8_t* at = s.raw.data();
    const size_t bytesPerFrame = static_cast<size_t>(bytesPerSample(s.sample)) * s.channels;
    while (remaining > 0) {
        const snd_pcm_sframes_t done = read ? snd_pcm_readi(s.pcm, at, remaining) : snd_pcm_writei(s.pcm, at, remaining);
        // No frames were moved in either case, so the same request is simply repeated.
        if (done == -EAGAIN || done == -EINTR) continue;
        if (done < 0) return static_cast<int>(done);
        // A short transfer continues where it ended: 200 of 512 frames of 16-bit stereo leave 312
        // to go and move the pointer 800 bytes.
        remaining -= static_cast<snd_pcm_uframes_t>(done);
        at += static_cast<size_t>(done) * bytesPerFrame;
    }
    return 0;
}

// A buffer of silence ahead of the first block of a duplex device, so that playback does not
// run dry when capture starts it; the first write starts playback, and capture with it when
// the two are linked.
int AlsaAudio::Device::prefill() {
    // Playback alone starts on its first block and keeps ahead by itself.
    if (!output.pcm || !input.pcm) return 0;
    // Zero bytes mean silence in all four sample formats, so no conversion is needed.
    std::fill(output.raw.begin(), output.raw.end(), uint8_t{0});
    // Two blocks of 512 queue 1024 frames. Once the first captured period is in, one block has
    // been played and one is still ahead, which is the delay that outputDelay() counts.
    for (uint32_t i = 0; i < kPeriods; ++i)
        if (const int error = transfer(output, false)) return error;
    return 0;
}

// The thread body: 0 after a requested stop, a negative errno when the device is lost. It leaves
// the PCMs to stopLocked(), which closes them after the join.
int32_t AlsaAudio::Device::run() {
    // A side that is not open gives the procedures a null list. The pointers are taken once for
    // the whole run.
    auto* inList = input.pcm ? reinterpret_cast<BufferList*>(inputList.data()) : nullptr;
    auto* outList = output.pcm ? reinterpret_cast<BufferList*>(outputList.data()) : nullptr;
    // The same choice as in startLocked(): the output's rate whenever there is an output, even a
    // disabled one.
    const double rate = output.present ? output.format().sampleRate : input.format().sampleRate;
    // Only a vanished device ends the thread here. After another error the loop starts anyway, and
    // its own transfers deal with whatever persists.
    if (const int error = prefill(); error == -ENODEV) {
        lost.store(true, std::memory_order_release);
        alive.store(false, std::memory_order_release);
        return error;
    }
    while (!stop.load(std::memory_order_acquire)) {
        int error = 0;
        if (input.pcm) {
            // On a device with capture this read blocks until a period is in and so sets the pace;
            // on playback alone the write further down does.
            error = transfer(input, true);
            if (error == 0) alsaToFloat(input.sample, input.raw.data(), input.samples.data(), input.samples.size());
        }
        if (error == 0) {
            // Now is when the block is processed: the end of the captured period it holds.
            TimeStamp now;
            // For the second block of 512 on a duplex device sampleTime is 512, so now is 1024,
            // the input stamp 512 and the output stamp 1536.
            now.sampleTime = static_cast<double>(sampleTime + (input.pcm ? frameSize : 0));
            now.hostTime = monotonicHostTime();
            // The card's rate is not measured here: the stamp says so.
            now.rateScalar = 1.0;
            now.flags = kTimeStampSampleTimeValid | kTimeStampHostTimeValid;
            const uint32_t inDelay = inputDelay();
            const uint32_t outDelay = outputDelay();
            TimeStamp inTime = now;
            inTime.sampleTime -= inDelay;
            // Host time is unsigned nanoseconds, and the limit keeps the subtraction from wrapping
            // below zero. A delay of 512 frames at 48 kHz is 10666666 ns.
            inTime.hostTime -= std::min(now.hostTime, static_cast<uint64_t>(inDelay / rate * 1e9));
            TimeStamp outTime = now;
            outTime.sampleTime += outDelay;
            outTime.hostTime += static_cast<uint64_t>(outDelay / rate * 1e9);
            // All procedures share this one buffer, so it is cleared once ahead of the first of
            // them. A block that nobody fills then plays silence instead of repeating the last
            // one.
            if (output.pcm) std::fill(output.samples.begin(), output.samples.end(), 0.0f);
            for (Proc& p : procs) {
                // Read afresh for every block, so starting or stopping a further procedure takes
                // effect without a lock or a restart of the thread.
                if (!p.started.load(std::memory_order_acquire)) continue;
                if (IOProc proc = p.proc.load(std::memory_order_acquire))
                    proc(id, &now, inList, &inTime, outList, &outTime, p.clientData.load(std::memory_order_acquire));
            }
            if (output.pcm) {
                floatToAlsa(output.sample, output.samples.data(), output.raw.data(), output.samples.size());
                error = transfer(output, false);
            }
        }
        // An overrun or underrun, or a suspended PCM. Both sides are prepared even if only one
        // failed, so that they start again together.
        if (error == -EPIPE || error == -ESTRPIPE) {
            // Linked PCMs are prepared together; preparing each is harmless.
            if (input.pcm) snd_pcm_prepare(input.pcm);
            if (output.pcm) snd_pcm_prepare(output.pcm);
            overloaded.store(true, std::memory_order_release);
            // Preparing empties the playback buffer, so a duplex device needs its silence queued
            // again before it resumes.
            error = prefill();
            // The loop goes round without advancing sampleTime or cycles, as the block was not
            // completed. Another underrun is left to the next pass; any different error falls
            // through to recover().
            if (error == 0 || error == -EPIPE) continue;
        }
        if (error < 0 && recover(error, rate) == 0) {
            overloaded.store(true, std::memory_order_release);
            continue;
        }
        // Nothing brought the device back. The flags are raised for the watcher and the thread
        // ends, while its handle stays for a later stop to join.
        if (error < 0) {
            lost.store(true, std::memory_order_release);
            alive.store(false, std::memory_order_release);
            return error;
        }
        sampleTime += frameSize;
        cycles.fetch_add(1, std::memory_order_acq_rel);
    }
    return 0;
}

// Opens both sides for the device's block size at that rate, links and prepares them.
Status AlsaAudio::Device::open(double rate) {
    // The output comes first and is closed again when the input fails, so a failed open() leaves
    // neither side open.
    if (Status status = openSide(output, pcm, false, frameSize, rate)) return status;
    if (Status status = openSide(input, pcm, true, frameSize, rate)) {
        closeSide(output);
        return status;
    }
    // Skipped sides count as success above, so a device with all its present sides disabled gets
    // this far with nothing to run.
    if (!input.pcm && !output.pcm) return kIllegalOperation;
    // Linking starts and stops both sides together; a PCM pair that refuses keeps its own,
    // and its capture starts on the first read.
    if (input.pcm && output.pcm) snd_pcm_link(input.pcm, output.pcm);
    for (Side* s : {&input, &output})
        if (s->pcm) snd_pcm_prepare(s->pcm);
    return kNoError;
}

// A transfer error that preparing does not mend: ALSA's own recovery first, then the PCM
// closed and opened again as it was; only when both fail is the device gone. 0 when it
// runs again. The side buffers keep their size, so the procedures' lists stay valid.
int AlsaAudio::Device::recover(int error, double rate) {
    // The last argument of snd_pcm_recover() keeps it quiet. It handles EINTR, EPIPE and ESTRPIPE
    // and hands other errors back unchanged, so an -EIO goes on to the reopening below.
    bool recovered = true;
    for (Side* s : {&input, &output})
        if (s->pcm && snd_pcm_recover(s->pcm, error, 1) < 0) recovered = false;
    if (recovered) return prefill();
    if (input.pcm && output.pcm) snd_pcm_unlink(input.pcm);
    // This runs on the I/O thread, which has the PCM handles to itself during a run: stopLocked()
    // touches them only after joining it.
    closeSide(input);
    closeSide(output);
    // The first error is passed back, not the one from reopening, and becomes the result of run().
    if (open(rate) != kNoError) return error;
    return prefill();
}

// --- The backend ----------------------------------------------------------------------------------

AlsaAudio::AlsaAudio(std::vector<std::string> extraPcms) {
    // The order of these calls is the order of devices(). The default PCM comes first, which also
    // makes it the first candidate in defaultOutputDevice().
    addDevice("default", "Default", "ALSA", kTransportBuiltIn, -1);
    scanCards(false);
    for (const std::string& pcm : extraPcms) addDevice(pcm, pcm, "ALSA", kTransportOther, -1);
    // Started last, since it works on the device table as soon as it runs.
    watcher_ = std::thread([this] { watch(); });
}

AlsaAudio::~AlsaAudio() {
    {
        std::unique_lock lock(mutex_);
        // Set before the devices are stopped, because stopLocked() lets go of the lock and the
        // watcher may run in between.
        quit_ = true;
        for (auto& [id, d] : devices_) stopLocked(*d, lock);
    }
    // The lock is already released here: the watcher has to take it again to leave its wait, so
    // joining while holding it would never end.
    wake_.notify_all();
    watcher_.join();
}

int32_t AlsaAudio::cardCount() {
    int32_t count = 0;
    // Minus one asks ALSA for the first card, and minus one comes back after the last.
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) ++count;
    return count;
}

// Adds nothing and answers false when the PCM opens in neither direction. Probing comes before the
// lock is taken, so slow hardware does not hold up other callers.
bool AlsaAudio::addDevice(const std::string& pcm, const std::string& name, const std::string& maker,
                          uint32_t transport, int32_t card) {
    auto d = std::make_unique<Device>();
    // A PCM that cannot be opened is simply not listed: ALSA's own complaints about it
    // (the default PCM on a machine without a card, say) would only alarm the user.
    snd_lib_error_set_handler(&quietAlsaErrors);
    probeSide(pcm, true, d->input);
    probeSide(pcm, false, d->output);
    // Null puts ALSA's own error handler back.
    snd_lib_error_set_handler(nullptr);
    if (!d->input.present && !d->output.present) return false;
    // Devices and streams draw from one counter, so an id names just one object. Each device uses
    // three numbers, even with one side absent.
    d->id = nextID_++;
    d->input.stream = nextID_++;
    d->output.stream = nextID_++;
    d->pcm = pcm;
    d->name = name;
    d->maker = maker;
    d->transport = transport;
    d->card = card;
    // The playback range decides when there is one. 512 is moved to the nearest allowed size: a
    // range of 1024 to 2048 starts at 1024.
    const ValueRange& range = d->output.present ? d->output.periods : d->input.periods;
    d->frameSize = std::clamp<uint32_t>(512, static_cast<uint32_t>(range.minimum), static_cast<uint32_t>(range.maximum));
    std::lock_guard lock(mutex_);
    order_.push_back(d->id);
    devices_[d->id] = std::move(d);
    return true;
}

void AlsaAudio::rescanCards() { scanCards(true); }

// Compares the cards ALSA lists now with the listed devices. With devices for cards 0 and 2 and
// cards 0 and 3 found, card 2 is withdrawn and card 3 is added.
void AlsaAudio::scanCards(bool announce) {
    std::vector<int32_t> present;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) present.push_back(card);
    bool changed = false;
    {
        std::unique_lock lock(mutex_);
        for (auto& [id, d] : devices_) {
            if (d->card < 0 || !d->listed) continue;
            if (std::find(present.begin(), present.end(), d->card) == present.end()) {
                d->listed = false;
                d->alive.store(false);
                order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
                notify(*d, false, kDeviceIsAlive, lock);
                changed = true;
            }
        }
        // What remains in present afterwards is new. A card that could not be opened never became
        // a device, so it stays here and is tried again at the next scan.
        for (auto& [id, d] : devices_)
            if (d->card >= 0 && d->listed) present.erase(std::remove(present.begin(), present.end(), d->card), present.end());
    }
    for (int32_t c : present) {
        // ALSA allocates the name and the caller frees it. Without one, the card is shown by its
        // index, as in "Card 2".
        char* name = nullptr;
        std::string cardName = "Card " + std::to_string(c);
        if (snd_card_get_name(c, &name) == 0 && name) {
            cardName = name;
            std::free(name);
        }
        std::string maker;
        uint32_t transport = kTransportBuiltIn;
        snd_ctl_t* ctl = nullptr;
        const std::string hw = "hw:" + std::to_string(c);
        if (snd_ctl_open(&ctl, hw.c_str(), 0) == 0) {
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_malloc(&info);
            if (snd_ctl_card_info(ctl, info) == 0) {
                const std::string driver = snd_ctl_card_info_get_driver(info);
                const std::string mixer = snd_ctl_card_info_get_mixername(info);
                // The mixer name is preferred and the driver name stands in for an empty one. The
                // maker stays empty when the control device does not open.
                maker = !mixer.empty() ? mixer : driver;
                // The name under which the kernel's USB audio driver reports itself.
                if (driver == "USB-Audio") transport = kTransportUSB;
            }
            snd_ctl_card_info_free(info);
            snd_ctl_close(ctl);
        }
        // This form of "or" does not short-circuit, so every new card is added even after changed
        // is true.
        changed |= addDevice(hw, cardName, maker, transport, c);
    }
    // One call for the whole scan, made with the lock released.
    if (changed && announce) notifyHardwareListeners(kHardwareDevices);
}

void AlsaAudio::watch() {
    std::unique_lock lock(mutex_);
    auto nextScan = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!quit_) {
        // The I/O thread cannot signal without a lock, so the watcher looks for its flags
        // often while one runs; with none running it sleeps until the next card scan (a
        // start wakes it).
        const bool running = std::any_of(devices_.begin(), devices_.end(), [](const auto& entry) { return entry.second->thread; });
        // An overload is therefore noticed roughly 20 ms after it happens at the latest, unless
        // listeners or a scan hold the watcher up.
        if (running)
            wake_.wait_for(lock, std::chrono::milliseconds(20));
        else
            wake_.wait_until(lock, nextScan);
        if (quit_) break;
        for (auto& [id, d] : devices_) {
            if (d->overloaded.exchange(false)) notify(*d, false, kDeviceOverload, lock);
            // A loss concerns both directions, so listeners on either side are told.
            if (d->lost.exchange(false)) {
                notify(*d, false, kDeviceIsAlive, lock);
                notify(*d, true, kDeviceIsAlive, lock);
            }
        }
        if (std::chrono::steady_clock::now() >= nextScan) {
            // rescanCards() locks the mutex itself, and it is not recursive.
            lock.unlock();
            rescanCards();
            lock.lock();
            // Counted from the end of the scan, so a slow scan is still followed by a full second
            // of rest.
            nextScan = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        }
    }
}

// Calls the listeners without the lock, so that they may call back into the backend.
void AlsaAudio::notify(Device& d, bool isInput, PropertyID property, std::unique_lock<std::mutex>& lock) {
    // The matching listeners are copied under the lock, so a callback can add or remove listeners
    // without disturbing this loop. A listener removed meanwhile can still get the call already
    // under way.
    std::vector<Device::Listener> hearing;
    for (const Device::Listener& l : d.listeners)
        if ((l.property == property || l.property == kPropertyWildcard) && l.isInput == isInput) hearing.push_back(l);
    const DeviceID id = d.id;
    lock.unlock();
    for (const Device::Listener& l : hearing) l.listener(id, 0, isInput, property, l.clientData);
    lock.lock();
}

// Expects a negative errno. -EPIPE takes the path of an underrun, while -EIO leads through
// recover() to reopening the PCMs.
void AlsaAudio::injectTransferError(DeviceID device, int error) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(device)) d->injected.store(error);
}

uint64_t AlsaAudio::cycles(DeviceID device) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(device);
    return d ? d->cycles.load() : 0;
}

// Still true after the I/O thread ended through a loss, until the device is stopped.
bool AlsaAudio::isRunning(DeviceID device) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(device);
    return d && d->thread != nullptr;
}

bool AlsaAudio::isCapturing(DeviceID device) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(device);
    // The I/O thread may reopen the PCMs: what it opens follows the side's enabled flag.
    return d && d->thread != nullptr && d->input.present && d->input.enabled;
}

std::string AlsaAudio::pcmName(DeviceID device) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(device);
    return d ? d->pcm : std::string();
}

// The caller holds mutex_. Devices withdrawn by a scan are found too; only order_ leaves them out.
AlsaAudio::Device* AlsaAudio::findDevice(DeviceID device) {
    auto it = devices_.find(device);
    return it == devices_.end() ? nullptr : it->second.get();
}

// The caller holds mutex_. The owner is written only when the stream is found.
AlsaAudio::Side* AlsaAudio::findStream(StreamID stream, Device** owner) {
    for (auto& [id, d] : devices_)
        for (Side* s : {&d->input, &d->output})
            if (s->present && s->stream == stream) {
                if (owner) *owner = d.get();
                return s;
            }
    return nullptr;
}

std::vector<DeviceID> AlsaAudio::devices() {
    std::lock_guard lock(mutex_);
    return order_;
}

bool AlsaAudio::ownsObject(ObjectID object) {
    std::lock_guard lock(mutex_);
    return findDevice(object) || findStream(object);
}

// The first listed device that can play, or 0 when there is none.
DeviceID AlsaAudio::defaultOutputDevice() {
    std::lock_guard lock(mutex_);
    for (DeviceID id : order_)
        if (devices_[id]->output.present) return id;
    return 0;
}

// --- Device properties ----------------------------------------------------------------------------

Status AlsaAudio::deviceGetPropertyInfo(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                        uint32_t* size, bool* writable) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    const Side& s = d->side(isInput);
    // Streams on this side, 0 or 1; the sizes of the list-like properties follow from it.
    const uint32_t n = s.present ? 1 : 0;
    uint32_t bytes = 0;
    bool canWrite = false;
    switch (property) {
    // The same cut as in deviceGetProperty(): at most 127 bytes and a terminator, so a name of 200
    // bytes needs 128.
    case kDeviceName: bytes = static_cast<uint32_t>(std::min<size_t>(d->name.size(), 127) + 1); break;
    case kDeviceMaker: bytes = static_cast<uint32_t>(std::min<size_t>(d->maker.size(), 127) + 1); break;
    case kDeviceIsAlive:
    case kDeviceTransportType:
    case kDeviceLatency:
    case kDeviceSafetyOffset: bytes = 4; break;
    case kDeviceBufferFrameSize:
        bytes = 4;
        canWrite = true;
        break;
    case kDeviceBufferFrameSizeRange: bytes = sizeof(ValueRange); break;
    case kDeviceClockSources: bytes = 0; break;
    case kDeviceStreams: bytes = n * 4; break;
    case kDeviceStreamFormat:
    case kDeviceStreamFormatMatch:
        if (!n) return kUnknownProperty;
        bytes = sizeof(StreamFormat);
        break;
    case kDeviceStreamConfiguration: bytes = bufferListSize(n); break;
    case kDeviceStreamUsage:
        bytes = streamUsageSize(n);
        canWrite = true;
        break;
    case kDeviceVolumeScalar:
        // Channel 0 and the channels 1 to channelsPerFrame answer; on a stereo side channel 3 is
        // unknown.
        if (!n || channel > s.format().channelsPerFrame) return kUnknownProperty;
        bytes = 4;
        break;
    default:
        return kUnknownProperty;
    }
    if (size) *size = bytes;
    if (writable) *writable = canWrite;
    return kNoError;
}

Status AlsaAudio::deviceGetProperty(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                    uint32_t* ioSize, void* data) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    Side& s = d->side(isInput);
    const uint32_t n = s.present ? 1 : 0;
    // The buffer starts zeroed and at most 127 of its 128 bytes are filled, so the text stays
    // terminated however long it was.
    auto copyString = [&](const std::string& text) {
        char buffer[128] = {};
        std::memcpy(buffer, text.data(), std::min<size_t>(text.size(), 127));
        return copyPropertyOut(buffer, static_cast<uint32_t>(std::strlen(buffer) + 1), ioSize, data);
    };
    auto copy32 = [&](uint32_t v) { return copyPropertyOut(&v, 4, ioSize, data); };
    switch (property) {
    case kDeviceName: return copyString(d->name);
    case kDeviceMaker: return copyString(d->maker);
    case kDeviceIsAlive: return copy32(d->alive.load() ? 1 : 0);
    case kDeviceTransportType: return copy32(d->transport);
    case kDeviceBufferFrameSize: return copy32(d->frameSize);
    // Beside the block, which the engine adds itself.
    case kDeviceLatency: {
        // Playback alone with a granted buffer of 1024 and blocks of 512 reports 512; input and
        // duplex playback report 0. The limit keeps the unsigned difference from wrapping.
        const uint32_t delay = isInput ? d->inputDelay() : d->outputDelay();
        return copy32(n ? delay - std::min(delay, d->frameSize) : 0);
    }
    case kDeviceSafetyOffset: return copy32(0);
    case kDeviceBufferFrameSizeRange: {
        // A device with one side answers that side's range for both directions.
        const ValueRange& r = (isInput || !d->output.present) && d->input.present ? d->input.periods : d->output.periods;
        return copyPropertyOut(&r, sizeof r, ioSize, data);
    }
    // An empty list is a success with size 0, not an unknown property.
    case kDeviceClockSources:
        if (!ioSize) return kBadPropertySize;
        *ioSize = 0;
        return kNoError;
    case kDeviceStreams:
        if (!n) {
            if (!ioSize) return kBadPropertySize;
            *ioSize = 0;
            return kNoError;
        }
        return copy32(s.stream);
    case kDeviceStreamFormat: {
        if (!n) return kUnknownProperty;
        // Clients deal in interleaved 32-bit floats whatever the card uses, so only the rate and
        // the channel count come from the physical format: a 16-bit stereo stream is shown with 8
        // bytes per frame.
        StreamFormat f = s.format();
        f.formatFlags = kFormatFlagIsFloat | kFormatFlagIsPacked;
        f.bitsPerChannel = 32;
        f.bytesPerFrame = f.bytesPerPacket = 4 * f.channelsPerFrame;
        return copyPropertyOut(&f, sizeof f, ioSize, data);
    }
    case kDeviceStreamFormatMatch: {
        if (!n) return kUnknownProperty;
        if (!ioSize || !data || *ioSize < sizeof(StreamFormat)) return kBadPropertySize;
        auto* f = static_cast<StreamFormat*>(data);
        // Only the rate of the caller's format is replaced. The comparison is strict, so a tie
        // keeps the rate listed earlier: 46050 is equally far from 44100 and 48000 and gives
        // 44100.
        double best = s.formats.front().sampleRate;
        for (const StreamFormat& p : s.formats)
            if (std::fabs(p.sampleRate - f->sampleRate) < std::fabs(best - f->sampleRate)) best = p.sampleRate;
        f->sampleRate = best;
        *ioSize = sizeof(StreamFormat);
        return kNoError;
    }
    case kDeviceStreamConfiguration: {
        if (!ioSize || !data || *ioSize < bufferListSize(n)) return kBadPropertySize;
        // Clearing also leaves the data pointer null: this list describes the layout and carries
        // no samples.
        std::memset(data, 0, bufferListSize(n));
        auto* list = static_cast<BufferList*>(data);
        list->numberBuffers = n;
        if (n) {
            list->buffers[0].numberChannels = s.format().channelsPerFrame;
            // Sized for float samples: stereo with blocks of 512 is 2 * 512 * 4 = 4096 bytes.
            list->buffers[0].dataByteSize = s.format().channelsPerFrame * d->frameSize * 4;
        }
        *ioSize = bufferListSize(n);
        return kNoError;
    }
    case kDeviceStreamUsage: {
        if (!ioSize || !data || *ioSize < streamUsageSize(n)) return kBadPropertySize;
        std::memset(data, 0, streamUsageSize(n));
        auto* usage = static_cast<StreamUsage*>(data);
        usage->numberStreams = n;
        if (n) usage->isEnabled[0] = s.enabled;
        *ioSize = streamUsageSize(n);
        return kNoError;
    }
    case kDeviceVolumeScalar: {
        // The mixer is the user's; the layer reports unity and never changes it.
        if (!n || channel > s.format().channelsPerFrame) return kUnknownProperty;
        const float unity = 1.0f;
        return copyPropertyOut(&unity, 4, ioSize, data);
    }
    default:
        return kUnknownProperty;
    }
}

Status AlsaAudio::deviceSetProperty(DeviceID id, uint32_t /*channel*/, bool isInput, PropertyID property,
                                    uint32_t size, const void* data) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (!data) return kBadPropertySize;
    switch (property) {
    case kDeviceBufferFrameSize: {
        if (size != 4) return kBadPropertySize;
        uint32_t frames = 0;
        std::memcpy(&frames, data, 4);
        // One block size serves both sides, so it has to suit each present one: with playback from
        // 64 frames and capture from 256, a request for 128 is refused.
        for (const Side* s : {&d->input, &d->output})
            if (s->present && (frames < s->periods.minimum || frames > s->periods.maximum)) return kUnspecified;
        if (d->thread) return kIllegalOperation;  // the PCMs are configured for the running size
        d->frameSize = frames;
        return kNoError;
    }
    case kDeviceStreamUsage: {
        Side& s = d->side(isInput);
        const uint32_t n = s.present ? 1 : 0;
        if (size != streamUsageSize(n)) return kBadPropertySize;
        const auto* usage = static_cast<const StreamUsage*>(data);
        if (usage->numberStreams != n) return kBadPropertySize;
        if (n) s.enabled = usage->isEnabled[0] ? 1 : 0;
        return kNoError;
    }
    case kDeviceVolumeScalar: return kIllegalOperation;
    default: return kUnknownProperty;
    }
}

Status AlsaAudio::deviceAddPropertyListener(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                            DeviceListener listener, void* clientData) {
    if (!listener) return kIllegalOperation;
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    // Duplicates are kept: a listener added twice is called twice.
    d->listeners.push_back({channel, isInput, property, listener, clientData});
    return kNoError;
}

Status AlsaAudio::deviceRemovePropertyListener(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                               DeviceListener listener) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    auto& ls = d->listeners;
    const auto before = ls.size();
    // Removes every entry that matches, whatever its client data. An unchanged size afterwards
    // means that it was not registered.
    ls.erase(std::remove_if(ls.begin(), ls.end(),
                            [&](const Device::Listener& l) {
                                return l.channel == channel && l.isInput == isInput && l.property == property &&
                                       l.listener == listener;
                            }),
             ls.end());
    return ls.size() == before ? kIllegalOperation : kNoError;
}

// --- Stream properties ----------------------------------------------------------------------------

Status AlsaAudio::streamGetPropertyInfo(StreamID stream, uint32_t, PropertyID property, uint32_t* size,
                                        bool* writable) {
    std::lock_guard lock(mutex_);
    Side* s = findStream(stream);
    if (!s) return kBadStream;
    switch (property) {
    case kStreamPhysicalFormat:
        if (size) *size = sizeof(StreamFormat);
        if (writable) *writable = true;
        return kNoError;
    case kStreamPhysicalFormats:
        if (size) *size = static_cast<uint32_t>(s->formats.size() * sizeof(StreamFormat));
        if (writable) *writable = false;
        return kNoError;
    default:
        return kUnknownProperty;
    }
}

Status AlsaAudio::streamGetProperty(StreamID stream, uint32_t, PropertyID property, uint32_t* ioSize, void* data) {
    std::lock_guard lock(mutex_);
    Side* s = findStream(stream);
    if (!s) return kBadStream;
    switch (property) {
    case kStreamPhysicalFormat: return copyPropertyOut(&s->format(), sizeof(StreamFormat), ioSize, data);
    case kStreamPhysicalFormats: {
        if (!ioSize || !data) return kBadPropertySize;
        // Only whole formats that fit are copied, and the size written back tells how many bytes
        // those are. A smaller buffer is not an error.
        const auto count = std::min<size_t>(*ioSize / sizeof(StreamFormat), s->formats.size());
        std::memcpy(data, s->formats.data(), count * sizeof(StreamFormat));
        *ioSize = static_cast<uint32_t>(count * sizeof(StreamFormat));
        return kNoError;
    }
    default:
        return kUnknownProperty;
    }
}

Status AlsaAudio::streamSetProperty(StreamID stream, uint32_t, PropertyID property, uint32_t size, const void* data) {
    std::lock_guard lock(mutex_);
    Device* d = nullptr;
    Side* s = findStream(stream, &d);
    if (!s) return kBadStream;
    if (property != kStreamPhysicalFormat) return kUnknownProperty;
    if (!data || size != sizeof(StreamFormat)) return kBadPropertySize;
    // The open PCM and its buffers are laid out for the current format, so it cannot change during
    // a run.
    if (d->thread) return kIllegalOperation;
    StreamFormat wanted;
    std::memcpy(&wanted, data, sizeof wanted);
    for (size_t i = 0; i < s->formats.size(); ++i) {
        const StreamFormat& f = s->formats[i];
        // Rate, channels, depth and the float flag identify a format; the byte counts and other
        // flags in the request are ignored.
        if (f.sampleRate == wanted.sampleRate && f.channelsPerFrame == wanted.channelsPerFrame &&
            f.bitsPerChannel == wanted.bitsPerChannel &&
            (f.formatFlags & kFormatFlagIsFloat) == (wanted.formatFlags & kFormatFlagIsFloat)) {
            s->current = static_cast<int32_t>(i);
            // Both sides of a device run at one rate: the other side follows when it can.
            Side& other = s == &d->input ? d->output : d->input;
            // The other side keeps its channel count and depth and changes only its rate: mono
            // 16-bit capture at 44.1 kHz moves to mono 16-bit at 48 kHz. If nothing fits, its
            // format stays as it was.
            if (other.present && other.format().sampleRate != f.sampleRate)
                for (size_t j = 0; j < other.formats.size(); ++j)
                    if (other.formats[j].sampleRate == f.sampleRate &&
                        other.formats[j].channelsPerFrame == other.format().channelsPerFrame &&
                        other.formats[j].bitsPerChannel == other.format().bitsPerChannel) {
                        other.current = static_cast<int32_t>(j);
                        break;
                    }
            return kNoError;
        }
    }
    return kUnsupportedFormat;
}

Status AlsaAudio::streamAddPropertyListener(StreamID stream, uint32_t, PropertyID, StreamListener listener, void*) {
    std::lock_guard lock(mutex_);
    if (!findStream(stream)) return kBadStream;
    // A stream's formats never change on their own here, so nothing is ever heard.
    return listener ? kNoError : kIllegalOperation;
}

// Adding keeps no record, so removal succeeds on any known stream.
Status AlsaAudio::streamRemovePropertyListener(StreamID stream, uint32_t, PropertyID, StreamListener) {
    std::lock_guard lock(mutex_);
    return findStream(stream) ? kNoError : kBadStream;
}

// --- I/O procedures -------------------------------------------------------------------------------

Status AlsaAudio::deviceAddIOProc(DeviceID id, IOProc proc, void* clientData) {
    if (!proc) return kIllegalOperation;
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    // The function alone identifies a procedure for start, stop and removal, so a second entry is
    // refused even with other client data.
    for (Device::Proc& p : d->procs)
        if (p.proc.load() == proc) return kIllegalOperation;
    for (Device::Proc& p : d->procs)
        if (!p.proc.load()) {
            // The procedure is stored last. Once the I/O thread can see it, its client data and
            // cleared flag are in place.
            p.clientData.store(clientData);
            p.started.store(false);
            p.proc.store(proc);
            return kNoError;
        }
    return kIllegalOperation;
}

Status AlsaAudio::deviceRemoveIOProc(DeviceID id, IOProc proc) {
    std::unique_lock lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    for (Device::Proc& p : d->procs)
        if (p.proc.load() == proc) {
            // The flag goes first so that anyStarted() no longer counts this one. If it was the
            // last, the thread has been joined by the time the slot is freed.
            p.started.store(false);
            if (!d->anyStarted()) stopLocked(*d, lock);
            p.proc.store(nullptr);
            return kNoError;
        }
    return kIllegalOperation;
}

Status AlsaAudio::deviceStart(DeviceID id, IOProc proc) {
    std::unique_lock lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (!d->alive.load()) return kBadDevice;
    for (Device::Proc& p : d->procs)
        if (p.proc.load() == proc) {
            // Started first, so that the thread's first block already reaches it.
            const bool wasStarted = p.started.exchange(true, std::memory_order_acq_rel);
            // With a thread already running, the flag alone is enough: the loop picks the
            // procedure up at its next block.
            if (!d->thread) {
                if (Status status = startLocked(*d)) {
                    // After a failed start the flag goes back to what it was, so the procedure
                    // does not count as started without a thread.
                    p.started.store(wasStarted, std::memory_order_release);
                    return status;
                }
            }
            return kNoError;
        }
    return kIllegalOperation;
}

// Other started procedures keep the thread running. Stopping the last one waits for the thread to
// end and closes the PCMs.
Status AlsaAudio::deviceStop(DeviceID id, IOProc proc) {
    std::unique_lock lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    for (Device::Proc& p : d->procs)
        if (p.proc.load() == proc) {
            p.started.store(false, std::memory_order_release);
            if (!d->anyStarted()) stopLocked(*d, lock);
            return kNoError;
        }
    return kIllegalOperation;
}

// Called with mutex_ held and no thread on the device. On failure both PCMs are closed again.
Status AlsaAudio::startLocked(Device& d) {
    const double rate = d.output.present ? d.output.format().sampleRate : d.input.format().sampleRate;
    if (Status status = d.open(rate)) return status;
    // Describes the side's float block as one interleaved buffer. It stores the address of
    // samples, so it can run only after open() has sized that vector.
    auto sizeList = [](std::vector<uint8_t>& bytes, Side& s, uint32_t frames) {
        bytes.assign(bufferListSize(1), 0);
        auto* list = reinterpret_cast<BufferList*>(bytes.data());
        list->numberBuffers = 1;
        list->buffers[0].numberChannels = s.channels;
        list->buffers[0].dataByteSize = s.channels * frames * 4;
        list->buffers[0].data = s.samples.data();
    };
    if (d.input.pcm) sizeList(d.inputList, d.input, d.frameSize);
    if (d.output.pcm) sizeList(d.outputList, d.output, d.frameSize);
    // These are reset before the thread is created, so its first block already sees them.
    d.stop.store(false);
    d.cycles.store(0);
    d.sampleTime = 0;
    // The thread keeps this address for its whole life; devices_ holds the Device through a
    // pointer, so it does not move.
    d.thread = posix::startThread([](void* self) { return static_cast<Device*>(self)->run(); }, &d, "ALSA I/O");
    if (!d.thread) {
        closeSide(d.input);
        closeSide(d.output);
        return kUnspecified;
    }
    // A refusal of real-time scheduling leaves the thread at its default priority.
    posix::scheduler().setScheduling(d.thread, {posix::SchedulingPolicy::roundRobin, 39});
    // The watcher looks for the thread's flags from now on.
    wake_.notify_all();
    return kNoError;
}

// Called with the lock held and returns with it held, but releases it for the join, so other calls
// can change the backend in between. Without a thread it does nothing.
void AlsaAudio::stopLocked(Device& d, std::unique_lock<std::mutex>& lock) {
    if (!d.thread) return;
    d.stop.store(true, std::memory_order_release);
    posix::ThreadHandle thread = d.thread;
    // A blocked transfer ends within a period; the thread then sees the stop flag.
    lock.unlock();
    posix::joinThread(thread);
    posix::releaseThread(thread);
    lock.lock();
    // Cleared only after the join. Until then the setters still see a running device and refuse to
    // change its block size or format.
    d.thread = nullptr;
    // The I/O thread used these handles up to its last block, so unlinking and closing have to
    // follow the join.
    if (d.input.pcm && d.output.pcm) snd_pcm_unlink(d.input.pcm);
    closeSide(d.input);
    closeSide(d.output);
}

} // namespace lumetra::audio
