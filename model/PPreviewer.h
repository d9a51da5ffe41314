#pragma once
// PPreviewer: the base of the objects that play a medium for preview outside the
// arrangement. The base keeps the preview's state, the range and the client that started
// it and the volume; subclasses do the audio work and call the base to keep the state.
// Every state change is announced to the dependents with hint 1.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class CmContainer;
class PMediaDescriptor;

// The clock and the update pass that stopAndWait uses while it waits; tests drive them.
struct PreviewerWaitClock {
    int32_t (*milliseconds)(void* context);
    // One pass of pending user-interface updates.
    void (*processUpdates)(void* context);
    void* context;
};

class PPreviewer : public FShared {
    LUMETRA_DECLARE_CLASS(PPreviewer, FShared)
public:
    // state bits
    enum : uint16_t { kPlaying = 0x1, kRendering = 0x2, kLooping = 0x4, kStopAwaited = 0x8, kPaused = 0x10 };
    // The hint every state change is announced with.
    static constexpr int32_t kChangeHint = 1;

    PPreviewer() = default;
    // Field by field; the clone has no dependents of its own.
    PPreviewer(const PPreviewer& other);
    PPreviewer& operator=(const PPreviewer&) = delete;
    CmObject* clone() const override { return new PPreviewer(*this); }

    // A length of 0 from a start of 0 stands for the whole medium.
    virtual bool startRange(PMediaDescriptor* item, int32_t start, int32_t length, CmObject* client);
    virtual bool start(PMediaDescriptor* item, CmObject* client);
    // Leaves the length and the client as they were.
    virtual bool startRenderAt(PMediaDescriptor* item, int32_t start);
    virtual bool startRender(PMediaDescriptor* item);
    // Frames of the medium from start, a length of 0 to its end; the base plays nothing.
    virtual bool playClip(PMediaDescriptor*, int32_t /*start*/, int32_t /*length*/, CmObject* /*client*/)
    {
        return false;
    }
    // Collected audio segments (PAudioSegment) for the client; the base plays nothing.
    virtual bool playSegments(CmContainer&, CmObject* /*client*/) { return false; }
    // Scrubbing collected segments from a position (seconds into them), moved on by
    // setScrubPosition while it lasts; the base scrubs nothing.
    virtual bool startScrub(CmContainer&, double /*position*/, CmObject* /*client*/) { return false; }
    virtual void setScrubPosition(double) {}
    // Announces the change even when nothing played.
    virtual bool stop();
    // Pausing needs a playing preview (false otherwise); the current value answers true.
    virtual bool setPaused(bool pause);
    // Clearing it while playing ends the preview.
    virtual void setLooping(bool loop);
    virtual bool isLooping() const { return (state_ & kLooping) != 0; }
    virtual bool isPlaying() const { return (state_ & kPlaying) != 0; }
    virtual bool isPaused() const { return (state_ & kPaused) != 0; }
    virtual bool isAvailable() const { return true; }
    virtual double getPosition() const { return 0.0; }
    virtual void setPosition(double) {}
    virtual double getVolume() const { return volume_; }
    // Kept at single precision.
    virtual bool setVolume(double volume);

    CmObject* getClient() const { return client_; }
    int32_t getStart() const { return start_; }
    int32_t getLength() const { return length_; }
    uint16_t getState() const { return state_; }
    // Stops and waits, passing user-interface updates, until the preview no longer plays;
    // false after `timeoutMs` with the stop-awaited bit left set.
    bool stopAndWait(int32_t timeoutMs);

    // The clock stopAndWait reads (null: the event controller's tick clock and its update pass).
    static void setWaitClock(const PreviewerWaitClock* clock);

protected:
    void setStateBits(uint16_t bits, bool on) { state_ = on ? uint16_t(state_ | bits) : uint16_t(state_ & ~bits); }

private:
    int32_t start_ = 0;
    int32_t length_ = 0;
    uint16_t state_ = 0;
    float volume_ = 1.0f;
    // Not retained: the client outlives its preview.
    CmObject* client_ = nullptr;
};

void registerPreviewerClasses();

} // namespace lumetra
