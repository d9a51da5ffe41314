#pragma once
// One mixdown render: the request handed to the engine's offline render, the state of the
// running export that the engine's callbacks reach, the progress callback (before every
// block) and the tap on the master (each block, channel by channel), which cuts the range,
// folds stereo to mono, converts to the engine's format, interleaves, drops the master
// inserts' latency and writes.
//
// All buffers of a run are made before the render starts: the tap allocates nothing.

#include "project/export/AudioExportDeck.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class AudioConverter;
class CoderEngine;

namespace dialogs {
class ProgressBackend;
}

struct MixdownRenderRequest {
    // The audio arrives through the master tap, not through a callback of the request.
    bool (*progressCallback)(int32_t position, int32_t length) = nullptr;
    int32_t startSample = 0;
    int32_t endSample = 0;
    int32_t projectSampleRate = 44100;
};

struct ExportRenderState {
    static constexpr int32_t kConverters = 8;
    static constexpr int32_t kBuffers = 16;

    ExportRenderState();
    ~ExportRenderState();
    ExportRenderState(const ExportRenderState&) = delete;
    ExportRenderState& operator=(const ExportRenderState&) = delete;

    // Sizes every buffer for blocks of up to `blockFrames` master frames; false when a
    // size does not fit.
    bool allocate(int32_t blockFrames);

    dialogs::ProgressBackend* progressDialog = nullptr;
    CoderEngine* engine = nullptr;
    int64_t remaining = 0;
    int32_t engineChannels = 0;
    int32_t outputChannels = 2;
    int64_t bytesWritten = 0;
    int64_t skipBytes = 0;
    int64_t lastBlockBytes = 0;
    std::atomic<uint8_t> abort{0};
    // Set once the render hands the master back to real-time processing: a tap call the
    // audio thread makes after that writes nothing.
    std::atomic<bool> finished{false};
    uint8_t error = 0;
    uint8_t firstBlock = 1;
    AudioConverter* converters[kConverters] = {};

    // Run parameters.
    int32_t bytesPerSample = 2;
    int32_t projectRate = 44100;
    uint32_t engineRate = 44100;
    int64_t progressStart = 0; // the bar's range and the render's, in samples
    int64_t progressEnd = 0;
    double deckRate = 44100.0;
    bool tapOn = false;
    const std::atomic<bool>* externalAbort = nullptr;
    AudioExportDeck* deck = nullptr;

    // Buffers, sized by allocate.
    int32_t blockCapacity = 0;     // master frames
    int64_t convertedCapacity = 0; // bytes of one converted channel block
    int32_t blockBytes = 0;        // the current block's byte count after the range cut
    std::vector<float> copy;
    std::vector<float> monoBuffer;
    bool monoHeld = false;
    std::vector<uint8_t> channelBuffers[kBuffers];
    std::vector<uint8_t> interleaved;
    std::vector<uint8_t> silence; // one converted block of silence in the engine's format
};

// The running export (none outside a run) and the render-running flag that instrument
// devices consult while the transport is driven from outside.
ExportRenderState* currentExportState();
void setCurrentExportState(ExportRenderState* state);
bool isExportRenderRunning();
void setExportRenderRunning(bool on);

bool exportRenderProgress(int32_t position, int32_t length);
int16_t exportMasterTap(int16_t channel, float* data, int32_t byteCount, uintptr_t state);
void interleaveChannels(const uint8_t* const* buffers, int32_t channelCount, uint8_t* target, int64_t frames,
                        int32_t bytesPerSample);

// The engine converter's output estimate: (frames + 16) x target rate / source rate + 20.
int64_t estimatedOutputFrames(int64_t frames, uint32_t sourceRate, uint32_t targetRate);

} // namespace lumetra
