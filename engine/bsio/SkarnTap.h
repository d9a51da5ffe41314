#pragma once
// The engine end of the multi-computer link as far as the driver host carries it: the
// tap's settings, and the link data channel the settings are forwarded to. The tap's
// per-block coding lives with the link.

#include <cstdint>

namespace lumetra {

using SkarnPacketCallback = void (*)(void* context, const uint8_t* data, int32_t length);

struct SkarnTap {
    SkarnPacketCallback sendCallback = nullptr;
    void* sendContext = nullptr;
    SkarnPacketCallback receiveCallback = nullptr;
    void* receiveContext = nullptr;
    int32_t latency = 0;
    bool sync = false;
    bool followsOtherMachine = false; // set by the tap itself
    double ownLocatePosition = -1.0;  // -1: no locate of its own pending
    double sampleRate = 44100.0;
    double linkPosition = 0.0;
    bool running = false;
    bool locateFromLink = false;

    // Locates the link (negative positions taken as 0) unless the locate came from it.
    void locate(double position);
    // The link position in samples.
    double position() const { return linkPosition; }
    void start() { running = true; }
    void stop() { running = false; }
};

// The link data channel (kept by the transport's link); the engine only forwards to it.
class SkarnChannel {
public:
    virtual void queueData(const uint8_t* data, int32_t length) = 0;
    virtual void queueMidi(const uint8_t* data, int32_t length, double time) = 0;
    virtual void setActive(bool active) = 0;
    virtual void setBandwidthBits(int32_t bits) = 0;

protected:
    ~SkarnChannel() = default;
};

} // namespace lumetra
