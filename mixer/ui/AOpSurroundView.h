#pragma once
// The surround panner's picture: the speaker field with a dot the user drags, bound to a
// mixer channel's two pan values. Every change of either value reaches the channel's panner
// instance as its parameters 0 (x) and 1 (y), normalised; the audio thread only ever reads
// the gains the panner publishes from them. The small form (a mixer strip's) opens the
// channel's panner window on a double click. Main thread.
#include "ui/controls/UImage.h"

namespace lumetra {

class AMixerChannel;
class AOperator;
class UBitmap;
class UBitmapJoyPad;
class UValue;

class AOpSurroundView : public UImage {
    LUMETRA_DECLARE_CLASS(AOpSurroundView, UImage)
public:
    static constexpr int32_t kInset = 10;
    static constexpr int32_t kSmallInset = 1;
    static constexpr int32_t kValueMax = 32767;

    AOpSurroundView() = default;
    // The channel is not owned; a missing value is replaced by one of the view's own
    // (0 ... 32767). The bitmaps come from the bitmap source.
    AOpSurroundView(const URect& frame, AMixerChannel* channel, bool small, UValue* x, UValue* y);
    ~AOpSurroundView() override;
    AOpSurroundView(const AOpSurroundView&) = delete;
    AOpSurroundView& operator=(const AOpSurroundView&) = delete;

    // Where the four pictures come from ("bmSurround", "bmSurroundDot", "bmSurroundSmall",
    // "bmSmallDot"): the skin installs it, since the mixer does not link the skin. Without
    // one the views have no pictures.
    using BitmapSource = UBitmap* (*)(const char* name);
    static void setBitmapSource(BitmapSource source);

    AMixerChannel* getChannel() const { return channel_; }
    UValue* getXValue() const { return x_; }
    UValue* getYValue() const { return y_; }
    bool isSmall() const { return small_; }
    UBitmapJoyPad* getPad() const { return pad_; }

    // The channel's panner instance; null when the channel has none.
    AOperator* findPanner() const;
    // Hands both normalised values to the channel's panner (when it has one and both exist).
    void pushValues();
    using UImage::update;
    // A changed value is pushed; a destroyed one is forgotten.
    void update(CmObject* sender, int32_t hint) override;
    // The small form's double click opens the panner window.
    bool onMouseDown(const UPoint& where) override;
    // The panner window of the small form's double click; false when the channel has no
    // panner.
    bool openPannerWindow();

private:
    void forget(UValue*& value, bool& owned);

    AMixerChannel* channel_ = nullptr;
    UValue* x_ = nullptr;
    UValue* y_ = nullptr;
    bool ownsX_ = false;
    bool ownsY_ = false;
    bool small_ = false;
    UBitmapJoyPad* pad_ = nullptr; // a child
};

void registerSurroundViewClasses();

} // namespace lumetra
