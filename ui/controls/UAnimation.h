#pragma once
// Animations of a view on a controller timer. UFilmStripAnimation steps through a film
// strip's frames, one per interval of the strip, and redraws its view on each step. The low
// four bits of the flag word are the repeat setting: 0 plays once, then stops and sends
// the view "AnimationDone" with the attribute "Animation"; any other value loops.
//
// Only what image views need so far: forward play of film strips.

#include <cstdint>

#include "foundation/object/FShared.h"

namespace lumetra {

class UDrawPort;
class UFilmStrip;
class URect;
class UTimer;
class UView;

class UAnimation : public FShared {
    LUMETRA_DECLARE_CLASS(UAnimation, FShared)
public:
    static constexpr uint32_t kRepeatMask = 0x0F;

    UAnimation() = default;
    // The view is not retained: it owns the animation.
    UAnimation(UView* view, int32_t interval);
    UAnimation(const UAnimation&) = delete;
    UAnimation& operator=(const UAnimation&) = delete;
    ~UAnimation() override;
    CmObject* clone() const override { return nullptr; }

    uint32_t getFlags() const { return flags_; }
    void setFlags(uint32_t flags) { flags_ = flags; }
    int32_t getRepeat() const { return int32_t(flags_ & kRepeatMask); }
    void setRepeat(int32_t repeat) { flags_ = (flags_ & ~kRepeatMask) | (uint32_t(repeat) & kRepeatMask); }
    bool isRunning() const { return timer_ != nullptr; }
    UView* getView() const { return view_; }

    // Unless a timer runs already: back to the first frame and a timer with the interval.
    virtual void start();
    virtual void stopTimer();
    void stop() { stopTimer(); }
    // Message 1001 steps one frame and redraws the view.
    bool handleMessage(FMessage* message) override;

protected:
    virtual void rewind() {}
    // One frame on; false when a play-once animation has passed its last frame.
    virtual bool step() { return true; }

private:
    UView* view_ = nullptr;
    int32_t interval_ = 0;
    uint32_t flags_ = 0;
    UTimer* timer_ = nullptr;
};

class UFilmStripAnimation : public UAnimation {
    LUMETRA_DECLARE_CLASS(UFilmStripAnimation, UAnimation)
public:
    UFilmStripAnimation() = default;
    // Retains the strip; the interval is the strip's.
    UFilmStripAnimation(UView* view, UFilmStrip* strip);
    ~UFilmStripAnimation() override;

    int32_t getFrame() const { return frame_; }
    UFilmStrip* getStrip() const { return strip_; }
    // The current frame centred in the rect (transfer mode 4); nothing for a frame outside
    // the strip.
    void draw(UDrawPort& port, const URect& clip, const URect& rect);

protected:
    void rewind() override { frame_ = 0; }
    bool step() override;

private:
    UFilmStrip* strip_ = nullptr;
    int32_t frame_ = 0;
};

void registerAnimationClasses();

} // namespace lumetra
