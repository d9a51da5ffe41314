#pragma once
// The import dialog's preview area: the play bar shows the shown track's grab range as two
// markers and, while it plays, the play position; the controls around it step playback to or
// from a marker, play and stop, eject, and name the shown track.
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class FMessage;
class PAudioCDGrabbingDialog;
class PTimeScale;
class PTimeScaleView;
class UControl;
class ULabel;
class UValue;

class PCDPlayBar : public UView {
    LUMETRA_DECLARE_CLASS(PCDPlayBar, UView)
public:
    enum : int16_t { kPlaying = 0x01, kDraggingStart = 0x02, kDraggingEnd = 0x04, kTracking = 0x08 };
    // Markers keep this far from the bar's edges and from each other.
    static constexpr int32_t kMarkerGap = 5;
    // A press off the bar by more than this is no position.
    static constexpr int32_t kTrackSlack = 10;
    // The bar draws inside its frame by this much.
    static constexpr int32_t kInset = 2;

    PCDPlayBar() : PCDPlayBar(URect(), nullptr) {}
    PCDPlayBar(const URect& frame, PAudioCDGrabbingDialog* dialog);
    ~PCDPlayBar() override;

    // Through an offscreen of the area, so that the ruler, the range and the markers come
    // to the screen at once.
    using UView::update;
    bool update(const URect& area) override;
    bool drawBackground(const URect& area) override;
    void draw(const URect& update) override;
    void updateBounds() override;
    void onResized(const URect& oldBounds) override;
    bool onMouseDown(const UPoint& where) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const { return (getFlags() & kDisabled) == 0; }

    // Fractions of the track; a negative position hides the position line.
    void setRange(float from, float to);
    float getFrom() const { return from_; }
    float getTo() const { return to_; }
    void setPosition(float fraction);
    float getPosition() const { return position_; }
    // Seconds of the shown track: the ruler shows 0 to them; at or below 0 none, and no
    // ruler.
    void setLength(float seconds);
    float getLength() const { return length_; }
    PTimeScaleView* getRuler() const { return ruler_; }
    PTimeScale* getRulerScale() const { return scale_; }
    void setPlaying(bool playing);
    bool isPlaying() const { return (flags_ & kPlaying) != 0; }
    bool isTracking() const { return (flags_ & kTracking) != 0; }
    int16_t getBarFlags() const { return flags_; }

    // The marker a press at x grabs: 1 the start, 2 the end, 0 none (within half the bar's
    // height, the start first).
    int32_t markerAt(int32_t x) const;
    // A marker moved to x within the bar's width w, the other pushed along: fractions.
    static void moveMarker(bool start, int32_t x, int32_t w, float& from, float& to);

private:
    int32_t columnOf(float fraction) const { return int32_t(float(getWidth()) * fraction); }
    // The ruler over the bar's width, its scale from 0 to the length.
    void fitRuler();
    // "Restart" to the dialog: at once when the grabber has one player, else posted.
    void restart(float position, const char* mode);

    PAudioCDGrabbingDialog* dialog_; // the owner
    int16_t flags_ = 0;
    float from_ = 0.0f;
    float to_ = 1.0f;
    float position_ = -1.0f;
    float length_ = -1.0f;
    PTimeScale* scale_ = nullptr;    // made with the ruler, kept after
    PTimeScaleView* ruler_ = nullptr; // the child while there is a length
};

class PCDPlayControls : public UView {
    LUMETRA_DECLARE_CLASS(PCDPlayControls, UView)
public:
    enum Tag : int32_t { kPlayTo = 5000, kPlayFrom = 5001, kEject = 5003 };

    PCDPlayControls() : PCDPlayControls(URect(), nullptr) {}
    PCDPlayControls(const URect& frame, PAudioCDGrabbingDialog* dialog);
    ~PCDPlayControls() override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    PCDPlayBar* getBar() const { return bar_; }
    UControl* getPlayButton() const { return playButton_; }
    UControl* getEjectButton() const { return ejectButton_; }
    UControl* getPlayToBox() const { return playToBox_; }
    UControl* getPlayFromBox() const { return playFromBox_; }
    ULabel* getTrackLabel() const { return trackLabel_; }

private:
    PAudioCDGrabbingDialog* dialog_;
    PCDPlayBar* bar_ = nullptr;
    UControl* playButton_ = nullptr;
    UControl* ejectButton_ = nullptr;
    UControl* playToBox_ = nullptr;
    UControl* playFromBox_ = nullptr;
    ULabel* trackLabel_ = nullptr;
    UValue* playTo_ = nullptr; // retained, owned
    UValue* playFrom_ = nullptr;
    UValue* eject_ = nullptr;
};

void registerCDPlayControlsClasses();

} // namespace lumetra
