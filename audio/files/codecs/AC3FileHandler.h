#pragma once
// AC3FileHandler: AC-3 elementary streams ("Dolby Digital File") in any of the three frame
// layouts, read as little-endian 16-bit interleaved PCM through an AC3Decoder. The handler
// finds and parses the frames itself: they size the reads, describe the stream (the file's
// "Info String Attribute") and name its channels; decoded channels are mapped onto the
// output speaker arrangement when it has room for all of them. A frame that does not parse
// or decode asks whether to skip it; seeking decodes again from the frame before the
// target, so a seek delivers the same samples as reading through. Alerts show only on the
// main thread; elsewhere a question is answered as Cancel.
//
// Writing encodes through the AC3EncoderUnit the export attaches ("DolbyAOp Attributes").
// Each write is one channel's block of 32-bit floats in the host's order, channel
// "Channel" of "MaxChannel"; a block is encoded in chunks of at most 1536 samples once its
// last channel has come. The frames go out as they are, or ("AddWaveHeader" or
// "PreviewMode") as IEC 61937 bursts of 6144 bytes, little-endian words with the frame
// swapped in pairs, inside a 16-bit stereo Wave file at the stream's rate when
// "AddWaveHeader" is set. Updating the header flushes the encoder and switches it off.
#include "audio/files/codecs/AC3FrameInfo.h"
#include "audio/files/codecs/AC3SampleRing.h"
#include "audio/files/streams/AudioFileHandler.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class AC3Decoder;
class AC3EncoderUnit;
class FFileType;

class AC3FileHandler : public AudioFileHandler {
    LUMETRA_DECLARE_CLASS(AC3FileHandler, AudioFileHandler)
public:
    enum Mode : int32_t { kReading = 0, kWriting = 3 };
    // Bytes past a bad frame's start from which the next sync is searched.
    static constexpr int32_t kResyncSkip = 18;
    // Queued samples beyond a read's own.
    static constexpr int32_t kFifoSlack = 6000;
    static constexpr int32_t kDecodeCapacity = 4096;
    // Channel blocks a write collects, and the bytes of one IEC 61937 burst.
    static constexpr int32_t kWriteChannels = 8;
    static constexpr int32_t kBurstBytes = 6144;
    static constexpr int32_t kWaveHeaderBytes = 44;

    explicit AC3FileHandler(AudioFile* file);
    ~AC3FileHandler() override;

    bool openRead(int32_t fileSystemMode) override;
    bool openWrite() override;
    bool readHeader() override;
    bool writeHeader() override;
    bool updateHeader(bool force) override;
    bool getChannelName(int32_t index, CmStr& name) override;
    int64_t readFrames(int64_t count, void* buffer) override;
    // count floats of channel "Channel"; answers count (also while it waits for the
    // block's other channels), -1 when the block cannot be taken or encoded.
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override { return position_; }
    double getBitRate() override { return bitRateBps_; }

    const AC3FrameInfo& getFrameInfo() const { return frameInfo_; }
    const std::array<int16_t, AC3FrameInfo::kMapSize>& getChannelMap() const { return channelMap_; }
    // Frames parsed since the file was opened (the number the skip alert names).
    int64_t getFrameCounter() const { return frameCounter_; }

    // The output speaker arrangement the channel map follows; empty (the default)
    // keeps the decoder's order.
    static void setSpeakerArrangement(std::vector<AC3Speaker> speakers);

    // The IEC 61937 burst of one frame (sync word first, standard word order) into out
    // (kBurstBytes): Pa F872, Pb 4E1F, Pc (bsmod & 7) x 256 + 1, Pd the frame's bits, the
    // frame swapped in pairs, zeros; false for a frame above 6136 bytes.
    static bool burst(const uint8_t* frame, int32_t bytes, uint8_t* out);
    // A 16-bit stereo PCM Wave header of data bytes at the rate.
    static void waveHeader(uint8_t* out, int32_t rate, uint32_t dataBytes);

    static const FFileType* getFileType(int32_t index);
    // The start-up work of the "AC3FileHandler" hook: the type, and its handler.
    static bool startUp();

private:
    // Reads and decodes frames until the queue holds `wanted` samples or the
    // stream ends; false when the user cancelled.
    bool fill(int64_t wanted);
    // The next frame's bytes at readOffset_ into frame_; its size, 0 at the end,
    // -1 when no frame starts there.
    int32_t readFrame();
    // The next frame start at or after `from`; -1 when there is none.
    int64_t findSyncFrom(int64_t from);
    // Asks whether to skip the frame; true for Continue.
    bool askSkip();
    void queue(int32_t produced);
    // Writes the encoded frames of one call, raw or as bursts.
    bool putFrames(const uint8_t* frames, int32_t bytes);
    void clearBlocks();
    // Byte offsets of every frame, walked on the first seek.
    const std::vector<int64_t>& frameOffsets();

    int32_t state_ = kReading;
    int64_t position_ = 0;
    double bitRateBps_ = 0.0;
    AC3FrameInfo frameInfo_;
    std::unique_ptr<AC3Decoder> decoder_;
    std::array<std::vector<float>, AC3FrameInfo::kMaxChannels> channelBuffers_;
    AC3SampleRing sampleFifo_;
    std::array<int16_t, AC3FrameInfo::kMapSize> channelMap_{};
    int64_t frameCounter_ = 0;
    bool firstBlock_ = true;
    int64_t readOffset_ = 0;
    int64_t fileSize_ = 0;
    int32_t channels_ = 0;
    std::vector<uint8_t> frame_;
    std::vector<int64_t> frameOffsets_;
    bool offsetsWalked_ = false;
    std::vector<int16_t> converted_;

    AC3EncoderUnit* codecInstance_ = nullptr; // retained
    std::array<std::vector<float>, kWriteChannels> blocks_;
    std::vector<uint8_t> encoded_;
    int32_t lastChannel_ = -1;
    int64_t samplesTaken_ = 0;
    bool flushed_ = false;
    bool waveWrapped_ = false;
};

void registerAC3FileHandlerClasses();

} // namespace lumetra
