#pragma once
// The one edit unit of the master track editor: the window in which the user edits the
// project's tempo and signature tracks. It answers the values its skin controls and views
// bind to, keeps "masterOnOff" and the tempo track's switched-off flag in step, names the
// window and its tools, and recognises its windows for the window manager.

#include <typeinfo>
#include <cstdint>

#include "editors/eventframework/MEditUnitController.h"

namespace lumetra {

class GAction;
class MRoot;
class PTimeScale;
class TSignatureValue;
class TTempoValue;
class UIntValue;
class UStringListValue;
class UScale;
class UTextDisplay;
class UValue;
class UWindow;

class PMasterTrackEditController : public MEditUnitController {
    LUMETRA_DECLARE_CLASS(PMasterTrackEditController, MEditUnitController)
public:
    static constexpr int32_t kMasterOnOffTag = 10000;
    static constexpr int32_t kMinimumHeight = 295;
    static constexpr int32_t kMinimumWidth = 355;
    // Left of the time axis, for the tempo scale.
    static constexpr int32_t kLeftMargin = 25;
    static constexpr int32_t kMaxMouseBPM = 300;
    static constexpr int32_t kSignatureRowHeight = 20;
    static constexpr int16_t kScaleSizeMode = 0xA00;
    static constexpr float kVerticalScrollMaximum = 10.0f;
    static constexpr int32_t kTempoDecimals = 4;
    // The curve's vertical zoom, and the scroll frame's options (vertical bar and zoom slider).
    static constexpr double kVerticalZoom = 1.0;
    static constexpr double kMinVerticalZoom = 1.0;
    static constexpr double kMaxVerticalZoom = 100.0;
    static constexpr int32_t kViewerScrollOptions = 3;
    static constexpr const char* kEditorIdentifier = "tempotrackeditor";
    static constexpr const char* kToolBarTemplate = "MasterEditToolBar";

    PMasterTrackEditController();
    explicit PMasterTrackEditController(MEditContext* context);
    PMasterTrackEditController& operator=(const PMasterTrackEditController&) = delete;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PMasterTrackEditController) ? new PMasterTrackEditController(*this) : nullptr;
    }
    ~PMasterTrackEditController() override;

    void update(CmObject* sender, int32_t hint) override;
    // "ModelCompare": 1 when the message's "Model" is the root's tempo or signature track.
    bool handleMessage(FMessage* message) override;
    bool getMinimumSize(int32_t& height, int32_t& width) override;
    UView* createToolBar(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    bool getEditorIdentifier(CmStr& text) const;
    UValue* getValue(const char* name) override;
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override;
    UTextDisplay* createStatusDisplay(const URect& rect);
    int32_t getLeftInset() override { return kLeftMargin; }
    UScale* getVerticalScale() const { return verticalScale_; }
    // "toolGroup": select, erase, zoom and draw.
    UView* createCustomView(UIElement* element, UIDescription* description) override;

protected:
    // The unit's state and the same six values and vertical scale, each retained again,
    // since the destructor releases them; the copy watches the tempo track once it asks.
    PMasterTrackEditController(const PMasterTrackEditController& other);

private:
    void init();
    MRoot* firstRoot() const;
    // The tempo track's data node is observed from the first request of masterOnOff on.
    void observeTempoTrack();

    UValue* masterOnOff_ = nullptr;
    UIntValue* mouseBPM_ = nullptr;
    UStringListValue* tempoKind_ = nullptr;
    UStringListValue* newTempoKind_ = nullptr;
    TSignatureValue* selectedBar_ = nullptr;
    TTempoValue* tempo_ = nullptr;
    UScale* verticalScale_ = nullptr;
    CmObject* observedTempoNode_ = nullptr; // not retained: the root holds it
};

// True when the action or one of its nested sub-actions carries a "Command" whose objects
// include the root's tempo or signature track node.
bool touchesMasterTracks(GAction* action, MRoot* root);

// The desktop less 300 at the bottom when that lies below 400 and less 200 at the right when
// that lies right of 300, moved to (80, 80).
URect masterTrackEditorRect(const URect& desktop);
// A new master track editor window on the root (none when it did not open); the time scale,
// when given, lends its resolution and display domain.
UWindow* openMasterTrackEditor(MRoot* root, PTimeScale* timeScale);
// The window's owner is a time edit controller whose active unit is exactly a
// PMasterTrackEditController.
bool isMasterTrackEditorWindow(UWindow* window);

void registerMasterTrackEditorClasses();

} // namespace lumetra
