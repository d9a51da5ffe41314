#pragma once
// PFilePreview: the preview area of a file dialog. It hands the dialog its view (a panel
// with a short description of the selected file and, for audio, the small player of its
// PAudioPreviewController) and follows the dialog's "FileSelector" messages: a new
// selection, OK and Cancel. One preview lives for one dialog; the pool's search pane keeps
// one named "Media Search View" for its own player.

#include "foundation/object/CmObject.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class CmStr;
class FNPath;
class PAudioClip;
class PAudioPreviewController;
class PFilePreviewView;
class PMediaDescriptor;
class UFrame;
class UScrollView;
class UTextView;

class PFilePreview : public CmObject {
    LUMETRA_DECLARE_CLASS(PFilePreview, CmObject)
public:
    // Flags.
    enum : int32_t { kController = 0x1, kInfoPanel = 0x2, kNoMissingText = 0x8 };
    static constexpr const char* kSection = "PFilePreview";
    static constexpr int64_t kKilobyteLimit = 1048576;

    explicit PFilePreview(int32_t flags = kController | kInfoPanel);
    // A player only (flags 1), its settings in the section of that name.
    explicit PFilePreview(const char* name);
    ~PFilePreview() override;
    PFilePreview(const PFilePreview&) = delete;
    PFilePreview& operator=(const PFilePreview&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The dialog's preview view, made on the first call (held by the preview).
    PFilePreviewView* getView();
    PAudioPreviewController* getController() const { return controller_; }
    // The controller's controls in the frame (one reference for the caller); none
    // without a controller.
    UView* createView(const URect& frame);
    // The controller's clip (retained by it).
    void setFile(PAudioClip* clip);
    // Stops what plays; with a clip starts it. False without a controller.
    bool togglePlay(PAudioClip* clip);
    // The path as an audio clip through the converters, played or stopped.
    bool play(FNPath* path);
    // The panel's text for a selection; false for media it cannot describe.
    bool getFileInfo(PMediaDescriptor* media, CmStr& text);
    // The size text: whole KB up to 1048576 bytes, MB with one decimal above.
    static void formatSize(int64_t bytes, CmStr& text);

    int32_t getFlags() const { return flags_; }
    // OK or Cancel: the controller stores its settings and goes.
    void dropController();

private:
    PAudioPreviewController* controller_ = nullptr;
    PFilePreviewView* view_ = nullptr;
    int32_t flags_ = 0;
};

class PFilePreviewView : public UView {
    LUMETRA_DECLARE_CLASS(PFilePreviewView, UView)
public:
    static constexpr int32_t kWidth = 380;
    static constexpr int32_t kControlsWidth = 85;
    static constexpr int32_t kPanelGap = 90;

    PFilePreviewView() = default;
    explicit PFilePreviewView(PFilePreview* preview);
    ~PFilePreviewView() override;
    CmObject* clone() const override { return nullptr; }

    // "FileSelector" with "Type" "NewSelectedPath" (and "SelectedPath"), "OkClicked" or
    // "CancelClicked"; anything else goes to the view.
    bool handleMessage(FMessage* message) override;

    UFrame* getInfoPanel() const { return infoPanel_; }
    UTextView* getPlainText() const { return plainText_; }
    UTextView* getScrollText() const { return scrollText_; }
    UScrollView* getScrollView() const { return scrollView_; }
    PMediaDescriptor* getMedia() const { return media_; }
    UView* getControls() const { return controls_; }
    // The text the panel shows now (empty for none).
    const char* getShownText() const;

private:
    void showText(const char* text);
    void newSelection(FMessage* message);

    PFilePreview* preview_ = nullptr;
    UView* inner_ = nullptr;         // a child
    UFrame* infoPanel_ = nullptr;    // a child of inner_
    UView* controls_ = nullptr;      // a child of inner_
    UTextView* plainText_ = nullptr; // owned; in the panel while texts fit
    UTextView* scrollText_ = nullptr;
    UScrollView* scrollView_ = nullptr; // owned; in the panel for long texts
    PMediaDescriptor* media_ = nullptr;
};

void registerFilePreviewClasses();
// The pool's import choosers show a preview (flags 3), unless a hook is installed already.
void installFilePreviewHook();

} // namespace lumetra
