#pragma once
// The engine error word and the pending-report flag: lasting conditions that the audio
// thread raises and the application polls and takes.

#include <atomic>
#include <cstdint>

namespace lumetra {

enum : uint32_t {
    kEngineErrorPositionJump = 0x1,
    kEngineErrorTimeCodeLocked = 0x2,
    kEngineErrorTimeCodeLost = 0x4,
    kEngineErrorNoEventRecord = 0x8,
    kEngineErrorDiskRequest = 0x10,
    kEngineErrorRecordingLimit = 0x20,
    kEngineErrorSkippedWhileRecording = 0x40,
    kEngineErrorTimeCodeMissing = 0x80,
    kEngineErrorDriverAndFallback = 0x300,
    kEngineErrorDroppedData = 0x400,
    kEngineErrorResetRequest = 0x800,
    kEngineErrorResyncRequest = 0x1000,
    kEngineErrorOutOfMemory = 0x2000,
    kEngineErrorDriver = 0x4000,
    kEngineErrorNoDriver = 0x4300,
    kEngineErrorSampleRateChanged = 0x8000,
    // An output pair whose second output has another sample layout than the first: the
    // second stays silent.
    kEngineErrorOutputLayout = 0x10000,
    // A recorded buffer's write failed (a full disk, the file size limit): the take's file
    // lacks audio the take counts.
    kEngineErrorRecordWrite = 0x20000,
};

// Bits accumulate until taken; any thread may raise them.
class EngineErrorFlags {
public:
    void raise(uint32_t bits) { word_.fetch_or(bits, std::memory_order_relaxed); }
    uint32_t peek() const { return word_.load(std::memory_order_relaxed); }
    uint32_t take() { return word_.exchange(0, std::memory_order_relaxed); }
    void clear() { word_.store(0, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> word_{0};
};

// The process-wide error word.
EngineErrorFlags& engineErrorFlags();

// The flag that the load report hands out once: an overload or a position jump happened.
void engineRaisePendingReport();
// Answers the flag and clears it.
bool engineTakePendingReport();

// A channel's audio was not on hand in time (a broken cluster chain, a read that came too
// late); the load report hands it out once.
void engineRaiseDiskShortage();
bool engineTakeDiskShortage();

// A recorded buffer could not be written (the file limit); the recorder stops taking
// buffers when it sees it.
void engineRaiseRecordShortage();
bool engineTakeRecordShortage();

} // namespace lumetra
