#pragma once
// The ALSA backend of the audio hardware layer: real sound on Linux without a sound server.
//
// Devices: "Default" (ALSA's "default" PCM) first, then one per card (hw:N), then any PCM
// names the owner adds (tests list the PCMs of their own ALSA configuration so). Each
// device has at most one stream per side, probed when the device list is built; a side
// whose PCM cannot be opened has no stream.
//
// The mapping onto the layer: 'pft#' lists rate × channel count × {S16, S24_3LE, S32,
// FLOAT} as the PCM accepts them; 'fsz#' is the period-size range (within 32 .. 2048) and
// the block size is the period size; 'ltnc' is the buffer size (two periods); 'saft' is 0;
// 'slay' is one interleaved float buffer per side. There are no clock sources, and 'vold'
// cannot be written: the user's mixer is never changed.
//
// Running: deviceStart opens and configures the PCMs and starts one I/O thread per device
// (round-robin; a refusal of real-time scheduling is tolerated) that writes a buffer of
// silence ahead (so 'ltnc' is two periods), then, each block, reads capture,
// converts it to host-order float, calls the started I/O procedures, converts their output
// and writes playback. The two PCMs are linked when ALSA allows it. The thread allocates
// nothing and takes no lock. An XRUN prepares the PCMs again and raises 'over'; -ENODEV
// ends the thread and raises 'livn'. Notifications reach the listeners from the backend's
// watcher thread, never from the I/O thread; the watcher also polls the card list and
// raises 'dev#' when it changed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioHardware.h"

namespace lumetra::audio {

// A sample format that ALSA stores and the backend converts to and from float.
enum class AlsaSampleFormat : uint32_t { s16, s24Packed, s32, float32 };

class AlsaAudio : public Backend {
public:
    // `extraPcms`: further PCM names listed as devices after the cards (name = PCM name).
    explicit AlsaAudio(std::vector<std::string> extraPcms = {});
    ~AlsaAudio() override;
    AlsaAudio(const AlsaAudio&) = delete;
    AlsaAudio& operator=(const AlsaAudio&) = delete;

    // The number of sound cards ALSA finds (0 on a machine without /dev/snd).
    static int32_t cardCount();

    // Compares the card list with the listed devices; a change adds the new cards, marks
    // the removed ones dead ('livn') and raises 'dev#'. The watcher calls it every second.
    void rescanCards();

    // Tests: the I/O thread takes `error` (a negative errno) as the result of its next
    // PCM transfer, as if ALSA had answered it, to show how XRUNs and lost devices are met.
    void injectTransferError(DeviceID device, int error);
    // Blocks (cycles) the I/O thread has completed since the device last started.
    uint64_t cycles(DeviceID device);
    bool isRunning(DeviceID device);
    // Running with its capture side open (only when the client enabled the input stream).
    bool isCapturing(DeviceID device);
    std::string pcmName(DeviceID device);

    // --- Backend ------------------------------------------------------------------------
    const char* backendName() const override { return "alsa"; }
    std::vector<DeviceID> devices() override;
    bool ownsObject(ObjectID object) override;
    DeviceID defaultOutputDevice() override;
    Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                 uint32_t* size, bool* writable) override;
    Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t size,
                             const void* data) override;
    Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                     DeviceListener listener, void* clientData) override;
    Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                        DeviceListener listener) override;
    Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                                 bool* writable) override;
    Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize,
                             void* data) override;
    Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size,
                             const void* data) override;
    Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                     StreamListener listener, void* clientData) override;
    Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                        StreamListener listener) override;
    Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData) override;
    Status deviceRemoveIOProc(DeviceID device, IOProc proc) override;
    Status deviceStart(DeviceID device, IOProc proc) override;
    Status deviceStop(DeviceID device, IOProc proc) override;

    struct Device;
    struct Side;

private:
    Device* findDevice(DeviceID device);
    Side* findStream(StreamID stream, Device** owner = nullptr);
    bool addDevice(const std::string& pcm, const std::string& name, const std::string& maker, uint32_t transport,
                   int32_t card);
    Status startLocked(Device& device);
    void stopLocked(Device& device, std::unique_lock<std::mutex>& lock);
    void scanCards(bool announce);
    void watch();
    void deliverPending();
    void notify(Device& device, bool isInput, PropertyID property, std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> pending_{false};
    bool quit_ = false;
    uint32_t nextID_ = 0x414C0001;  // 'AL' in the top bytes keeps the ids apart from others
    std::map<DeviceID, std::unique_ptr<Device>> devices_;
    std::vector<DeviceID> order_;
    std::thread watcher_;
};

// Converts interleaved samples between ALSA's little-endian storage and host-order float.
// Float input is clipped to -1 .. 1 before it becomes an integer.
void alsaToFloat(AlsaSampleFormat format, const uint8_t* in, float* out, size_t samples);
void floatToAlsa(AlsaSampleFormat format, const float* in, uint8_t* out, size_t samples);

} // namespace lumetra::audio
