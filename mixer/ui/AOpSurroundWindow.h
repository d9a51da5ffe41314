#pragma once
// The surround panner's window: AOpSurroundDisplay holds one large AOpSurroundView and is
// the panner operator's editor while it is open; AOpSurroundFactory reopens these windows
// (and other panners' editor windows) from stored layouts, by channel index. Main thread.
#include "ui/controls/UBaseView.h"
#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class AMixerChannel;
class AOperator;
class AOpSurroundView;
class UValue;

class AOpSurroundDisplay : public UBaseView {
    LUMETRA_DECLARE_CLASS(AOpSurroundDisplay, UBaseView)
public:
    static constexpr int32_t kViewWidth = 322;
    static constexpr int32_t kViewHeight = 282;

    AOpSurroundDisplay() = default;
    // Titled "Surround Panner - " and the channel's name; the pane takes the view's size.
    AOpSurroundDisplay(const URect& frame, AMixerChannel* channel, UValue* x, UValue* y);
    // Stops being its operator's editor.
    ~AOpSurroundDisplay() override;
    AOpSurroundDisplay(const AOpSurroundDisplay&) = delete;
    AOpSurroundDisplay& operator=(const AOpSurroundDisplay&) = delete;

    AMixerChannel* getChannel() const { return channel_; }
    AOpSurroundView* getView() const { return view_; }
    // Becomes the operator's editor; the operator is held until the display goes.
    void attachTo(AOperator* op);
    AOperator* getOperator() const { return op_; }

private:
    AMixerChannel* channel_ = nullptr;
    AOpSurroundView* view_ = nullptr; // a child
    AOperator* op_ = nullptr;         // retained while attached
};

// Opens the window of a channel's panner `op` as its editor: a surround display at `frame`
// over the values (another panner's editor would open in window kind `otherKind`). Null
// when there is no window to show; an already open editor is brought to the front and
// answered.
UView* openPannerEditor(AMixerChannel* channel, AOperator* op, UValue* x, UValue* y, int32_t otherKind);

void registerSurroundDisplayClass();

} // namespace lumetra
