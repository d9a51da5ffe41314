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

// The editor window of a panner that is a plug-in: the effect's controls, made by the maker
// AOperatorDisplay asks (the effect controls' library installs it), titled "Panner - " and
// the channel's name. Its operator's editor while it lives.
class AOpPannerEditor : public UBaseView {
    LUMETRA_DECLARE_CLASS(AOpPannerEditor, UBaseView)
public:
    AOpPannerEditor() = default;
    // Null when the operator has no effect, no maker is installed or it makes nothing.
    static AOpPannerEditor* create(AMixerChannel* channel, AOperator* op);
    // Stops being its operator's editor.
    ~AOpPannerEditor() override;
    AOpPannerEditor(const AOpPannerEditor&) = delete;
    AOpPannerEditor& operator=(const AOpPannerEditor&) = delete;

    AMixerChannel* getChannel() const { return channel_; }
    AOperator* getOperator() const { return op_; }
    UView* getContent() const { return content_; }

private:
    AOpPannerEditor(AMixerChannel* channel, AOperator* op, UView* content);

    AMixerChannel* channel_ = nullptr;
    UView* content_ = nullptr; // a child
    AOperator* op_ = nullptr;  // retained
};

// Opens the window of a channel's panner `op` as its editor: a surround display at (40, 40,
// 200, 300) over the values, another panner's editor (AOpPannerEditor) in window kind
// `otherKind` (kStoredKind: the caller opens it). Null when there is nothing to show; an
// already open editor is brought to the front and answered.
UView* openPannerEditor(AMixerChannel* channel, AOperator* op, UValue* x, UValue* y, int32_t otherKind);

// The window of the channel that panner instance `op` is linked to, over the channel's own
// pan values when the mixer device knows them: what a double click on the instance's box in
// the operator graph opens. Null for a panner linked to no channel (the registered template).
UView* openLinkedPannerEditor(AOperator* op, int32_t otherKind);

// Reopens panner windows from stored layouts: the layout keeps the channel's index, and the
// window comes back over that channel's own pan values as its panner's editor.
class AOpSurroundFactory : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(AOpSurroundFactory, UWindowFactory)
public:
    static constexpr const char* kFactoryId = "AOpSurround";
    static constexpr const char* kChannelKey = "Channel";

    // A channel of the mixer device with its two pan values (tags 1026 and 'PAN1').
    struct Channel {
        AMixerChannel* channel = nullptr;
        UValue* x = nullptr;
        UValue* y = nullptr;
    };
    // Finds the mixer device's channel of an index; false when there is no mixer device or
    // no such channel. The mixer device installs it: the mixer's views do not know it.
    using ChannelSource = bool (*)(int32_t index, Channel& out);
    static void setChannelSource(ChannelSource source);
    static ChannelSource getChannelSource();

    // The process-wide factory, registered with the window manager on first use.
    static AOpSurroundFactory* instance();

    const char* getFactoryId() const override { return kFactoryId; }
    // A window that holds a surround display, or the editor of a panner instance the
    // operator registry knows.
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow*, CmObject*) const override { return true; }
    // The panner window of the channel that the restore being made names.
    UWindow* createWindow(CmObject* context) override;
    // Reads two int32, the second the channel's index (negative is 0), then the window's
    // own state.
    UWindow* restoreWindowFromStream(FByteStream& stream, CmObject* context) override;
    // "Channel" (negative is 0), then the window's own attributes.
    UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* context) override;
    // "Channel": the display's channel index (for a panner's editor, that of the channel
    // linked to its operator), 0 without one; then the window's own.
    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* context) override;

    // The display a window holds; null for any other window.
    static AOpSurroundDisplay* displayOf(UWindow* window);
    // The panner instance whose editor a window holds; null for any other window.
    static AOperator* pannerOf(UWindow* window);

private:
    // The channel's panner editor in a window of the stored kind; null without a mixer
    // device, channel, panner or window.
    UWindow* reopen(int32_t index);

    int32_t pending_ = 0;
};

// The start-up hook "AOpSurroundView" that registers the factory with the window manager.
void installSurroundFactory();
void registerSurroundDisplayClass();

} // namespace lumetra
