#pragma once
// The mixer map panel: one map node's controls, bound to the parameters of the MIDI device
// that carries them, and its text fields over their background images, in a window that
// scrolls over the map. The images the switches and text fields draw are made once at
// start-up.

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/text/CmStr.h"
#include "project/oldimport/mixmap/PLumetraMixmap.h"
#include "ui/controls/UDecor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UGeometry.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class UBitmap;
class UControl;
class UScrollView;
class UValue;

URect toRect(const MixmapFrame& frame);
MixmapFrame toMixmapFrame(const URect& rect);

// The switch strips and backgrounds the panels draw, from the skin or plain stand-ins.
class MixmapImages {
public:
    enum Size : int32_t { kSmall = 0, kMedium = 1, kBig = 2 };
    static constexpr int32_t kSizes = 3;
    static constexpr int32_t kBackgrounds = MixmapLabel::kBackgrounds;
    // The side of a switch image of each size.
    static constexpr int32_t kSide[kSizes] = {16, 24, 32};
    static constexpr int32_t kBackgroundSide = 16;
    // Named colours of the stand-ins.
    static constexpr int32_t kOnColour = 16;
    static constexpr int32_t kOffColour = 17;
    static constexpr int32_t kBackgroundColour = 9;

    // The start-up and shut-down hooks: the strips, then the backgrounds (and the label
    // font with them).
    static bool makeSwitchStrips();
    static bool makeBackgrounds();
    static bool freeSwitchStrips();
    static bool freeBackgrounds();

    // The size of strip for a switch of that width: small up to a small image's side,
    // medium up to a medium one's, else big.
    static Size sizeForWidth(int32_t width);
    // Four frames (off, on, on, off) or two (off, on); made on first use when the hooks have
    // not run. Not counted for the caller.
    static UBitmap* switchStrip(Size size, bool fourFrames);
    // Background 0 to 5; null for any other index.
    static UBitmap* background(int32_t index);
    // Standard font 4, size 10: the names over controls and their end labels.
    static const UFont& labelFont();
};

// Where a control of a map and its labels go, in the map's coordinates. Absent labels are
// empty rects.
struct MixmapControlLayout {
    static constexpr int32_t kLabelHeight = 12;
    static constexpr int32_t kEndLabelWidth = 48;
    static constexpr int32_t kMinNameWidth = 64;

    URect control;
    URect name;
    URect low;
    URect high;

    // The control with its labels.
    URect all() const;
    static MixmapControlLayout of(const MixmapMessageFilter& filter);
};

// The smallest rect holding the frames of the node's labels and controls (with their
// labels) and those of its map nodes below.
URect computeMapFrame(const PLumetraMixmap& node);

// The view of a MixmapLabel: with a background index of 0 to 5 the image fills the frame
// and, when the label shows its text, the text lies over it as the alignment bits place it
// (0x01 left, 0x02 right, 0x10 top, 0x20 bottom, neither centred); a one-pixel frame round
// the bounds always.
class MixmapTextfield : public UDecor {
    LUMETRA_DECLARE_CLASS(MixmapTextfield, UDecor)
public:
    static constexpr int32_t kTextFontSize = 12;
    static constexpr int32_t kAlignmentBits = 0x33;
    // Keeps the text off the frame.
    static constexpr int32_t kTextInset = 2;

    MixmapTextfield() = default;
    // The label's frame moved by -origin.
    MixmapTextfield(const MixmapLabel& label, const UPoint& origin);
    CmObject* clone() const override { return nullptr; }

    bool drawBackground(const URect& area) override;
    int32_t getBackground() const { return background_; }
    int32_t getLabelFlags() const { return flags_; }
    int8_t getAlignment() const { return alignment_; }
    const CmStr& getText() const { return text_; }
    bool hasContent() const { return background_ >= 0 && background_ < MixmapImages::kBackgrounds; }
    bool showsText() const { return hasContent() && (flags_ & MixmapLabel::kShowText) && !text_.isEmpty(); }

private:
    int32_t background_ = -1;
    int32_t flags_ = 0;
    int8_t alignment_ = 0;
    CmStr text_;
};

// The panel's window: titled with the node's name, a scroll view over the map's content;
// among the program's document windows from its making. It tells its dependents (the node)
// that it goes with hint 2.
class MixmapPanelWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(MixmapPanelWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 255;
    static constexpr int32_t kScreenInset = 20;
    static constexpr int32_t kLeft = 5;
    static constexpr int32_t kTop = 23;
    static constexpr int32_t kExtra = 5;
    static constexpr int32_t kScrollBrush = 8;

    MixmapPanelWindow() = default;
    // The node's map frame is computed when empty; the frame given places the window, else
    // it is the content's size (with bars and margin) within the screen.
    MixmapPanelWindow(PLumetraMixmap& node, const URect* at);
    ~MixmapPanelWindow() override;
    CmObject* clone() const override { return nullptr; }

    PLumetraMixmap* getNode() const { return node_; }
    UScrollView* getScrollView() const { return scroll_; }
    UView* getContent() const { return content_; }
    // The view made for the control; null when the map has no such control.
    UView* viewFor(const MixmapMessageFilter* control) const;
    // The value the control edits: its parameter's on the installed device, else its own.
    UValue* valueFor(const MixmapMessageFilter* control) const;
    // The node went first.
    void forgetNode() { node_ = nullptr; }
    // Each control takes its holder's parameter value as it is now (its own without one).
    void rebind();

private:
    void addNode(PLumetraMixmap& node, const UPoint& origin);
    void addControl(PLumetraMixmap& holder, MixmapMessageFilter& control, const UPoint& origin);

    PLumetraMixmap* node_ = nullptr; // not counted: it is this window's dependent
    UScrollView* scroll_ = nullptr;
    UView* content_ = nullptr;
    struct Control {
        const PLumetraMixmap* holder;
        const MixmapMessageFilter* filter;
        UView* view;
    };
    std::vector<Control> controls_;
};

// The value of the installed device's parameter that mirrors the control in the node; null
// when the node is not bound to hardware.
UValue* findControlValue(const PLumetraMixmap& holder, const MixmapMessageFilter& control);

// Makes the node's panel the window layer's (PLumetraMixmap::setPanelService).
void installMixmapPanelService();
void registerMixmapViewClasses();

} // namespace lumetra
