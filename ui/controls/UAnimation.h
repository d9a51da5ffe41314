#pragma once
// Animations of a view on a controller timer: each timer message steps the animation,
// which redraws its target view; a view draws the current picture through an animated
// bitmap (UAnimatedBitmap.h) or by asking the animation itself. When a step ends the
// animation, the target hears "AnimationDone" (object "Animation") and the dependents a
// change with hint 1. Built in: a film strip's frames, a blend that fades the bitmap out
// and in, and one whole turn of the bitmap.
//
// Flags: 0x000F repeat (0 ends at the end of the first cycle); 0x00F0 the mode as a whole
// (0x20 reverse, 0x30 ping-pong, else forward); 0x0040 a requested stop ends at the next
// step; 0x1000 a stop was requested (the animation ends at the next end of a cycle).

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class UAnimatedBitmap;
class UDIBitmap;
class UDrawDevice;
class UDrawPort;
class UFilmStrip;
class URect;
class UTimer;
class UView;
class UBitmap;

class UAnimation : public FShared {
    LUMETRA_DECLARE_CLASS(UAnimation, FShared)
public:
    static constexpr uint16_t kRepeatMask = 0x000F;
    static constexpr uint16_t kModeMask = 0x00F0;
    static constexpr uint16_t kReverse = 0x20;
    static constexpr uint16_t kPingPong = 0x30;
    static constexpr uint16_t kStopAtOnce = 0x0040;
    static constexpr uint16_t kStopRequested = 0x1000;

    // No target, 1000 ms.
    UAnimation() : UAnimation(nullptr, 1000) {}
    // The target is not retained: it holds the animation, or its holder does.
    UAnimation(CmObject* target, int32_t interval);
    UAnimation(const UAnimation& other);
    UAnimation& operator=(const UAnimation&) = delete;
    ~UAnimation() override;
    CmObject* clone() const override { return new UAnimation(*this); }

    // "blend" (ping-pong) or "rotate" for an animated bitmap; null for any other name or
    // bitmap.
    static UAnimation* create(const char* name, CmObject* target, UBitmap* bitmap);

    uint16_t getFlags() const { return flags_; }
    void setFlags(uint16_t flags) { flags_ = flags; }
    int32_t getRepeat() const { return flags_ & kRepeatMask; }
    void setRepeat(int32_t repeat) { flags_ = uint16_t((flags_ & ~kRepeatMask) | (uint32_t(repeat) & kRepeatMask)); }
    uint16_t getMode() const { return flags_ & kModeMask; }
    int32_t getInterval() const { return interval_; }
    bool isRunning() const { return timer_ != nullptr; }
    bool isStopRequested() const { return (flags_ & kStopRequested) != 0; }
    CmObject* getTarget() const { return target_; }
    // The target when it is a view.
    UView* getView() const;

    // Withdraws a stop request; unless running, prepares and asks for a timer.
    virtual void start();
    // Ends at the end of the current cycle (at the next step with kStopAtOnce).
    void requestStop() { flags_ |= kStopRequested; }
    // Ends at once, without "AnimationDone" or a change notification.
    void stopTimer();
    void stop() { stopTimer(); }
    // Invalidates the target view and, with now, has its window draw at once.
    void redraw(bool now);

    // The current picture into the device; false draws nothing (the caller draws its own).
    virtual bool draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t mode);
    // Resets the animation before a start; false refuses the start.
    virtual bool prepare() { return true; }
    // One step; false ends the animation.
    virtual bool step() { return false; }
    // Timer message 1001 of the own timer.
    bool handleMessage(FMessage* message) override;

protected:
    // A step that reached the end of a cycle goes on only with repeat and no stop request.
    bool goesOnAfterCycle() const { return getRepeat() != 0 && !isStopRequested(); }
    bool stopsAtOnce() const { return (flags_ & (kStopAtOnce | kStopRequested)) == (kStopAtOnce | kStopRequested); }

private:
    int32_t interval_;
    CmObject* target_;
    UTimer* timer_ = nullptr;
    uint16_t flags_ = 0;
};

class UFilmStripAnimation : public UAnimation {
    LUMETRA_DECLARE_CLASS(UFilmStripAnimation, UAnimation)
public:
    static constexpr uint8_t kForward = 16;
    static constexpr uint8_t kBackward = 32;

    UFilmStripAnimation() = default;
    // Retains the strip; the interval is the strip's, the frame the strip's current one.
    UFilmStripAnimation(CmObject* target, UFilmStrip* strip);
    UFilmStripAnimation(const UFilmStripAnimation& other);
    ~UFilmStripAnimation() override;
    CmObject* clone() const override { return new UFilmStripAnimation(*this); }

    int32_t getFrame() const { return frame_; }
    bool isBackward() const { return direction_ == kBackward; }
    UFilmStrip* getStrip() const { return strip_; }
    // The current frame centred in the destination; false for a frame outside the strip.
    bool draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t mode) override;
    bool prepare() override;
    bool step() override;

private:
    UFilmStrip* strip_ = nullptr;
    int32_t frame_ = 0;
    uint8_t direction_ = kForward;
};

// The wrapped bitmap fades out by 8 a step and in again.
class UBlendAnimation : public UAnimation {
    LUMETRA_DECLARE_CLASS(UBlendAnimation, UAnimation)
public:
    static constexpr int32_t kAlphaStep = 8;
    enum Phase : int32_t { kFadingOut = 0, kHoldingOut = 1, kFadingIn = 2, kHoldingIn = 3 };

    UBlendAnimation() : UAnimation(nullptr, 20) {}
    // The bitmap is referenced, not retained (the target holds it).
    UBlendAnimation(CmObject* target, UAnimatedBitmap* bitmap);
    CmObject* clone() const override { return new UBlendAnimation(*this); }

    int32_t getAlpha() const { return alpha_; }
    int32_t getBaseAlpha() const { return baseAlpha_; }
    int32_t getPhase() const { return phase_; }
    void setHoldTime(int32_t milliseconds) { holdTime_ = milliseconds; }
    bool draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t mode) override;
    bool prepare() override;
    bool step() override;

private:
    UAnimatedBitmap* bitmap_ = nullptr;
    int32_t alpha_ = 255;
    int32_t baseAlpha_ = 255;
    int32_t holdTime_ = 0;
    int32_t deadline_ = 0;
    int32_t phase_ = kFadingOut;
};

// The wrapped bitmap turns once, 0.1 radians a step.
class URotateAnimation : public UAnimation {
    LUMETRA_DECLARE_CLASS(URotateAnimation, UAnimation)
public:
    static constexpr double kFullTurn = 6.283185307179586;
    static constexpr float kAngleStep = 0.1f;

    URotateAnimation() : UAnimation(nullptr, 10) {}
    // The bitmap is referenced, not retained.
    URotateAnimation(CmObject* target, UAnimatedBitmap* bitmap);
    // The copy makes its own work bitmaps on its first draw.
    URotateAnimation(const URotateAnimation& other);
    ~URotateAnimation() override;
    CmObject* clone() const override { return new URotateAnimation(*this); }

    float getAngle() const { return angle_; }
    bool draw(UDrawDevice* device, const URect& source, const URect& destination, int32_t mode) override;
    bool prepare() override;
    bool step() override;

private:
    UAnimatedBitmap* bitmap_ = nullptr;
    UDIBitmap* source_ = nullptr;
    UDIBitmap* rotated_ = nullptr;
    float angle_ = 0.0f;
    bool copied_ = false;
};

void registerAnimationClasses();

} // namespace lumetra
