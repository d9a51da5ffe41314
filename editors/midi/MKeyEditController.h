#pragma once
// The key editor's edit unit: the note display with its note scale inside the time editor
// frame, the tool bar and its tools, the window's title, and its registration as the MIDI
// editor "Open Key Editor". The rest of a MIDI editor comes from MMidiEditController.

#include <cstdint>

#include "editors/midi/MMidiEditController.h"

namespace lumetra {

class CmContainer;
class GToolGroup;
class PKeyEditViewer;
class PMidiScaleView;
class UScale;

class MKeyEditController : public MMidiEditController {
    LUMETRA_DECLARE_CLASS(MKeyEditController, MMidiEditController)
public:
    static constexpr const char* kIdentifier = "keyeditor";
    static constexpr const char* kEditorName = "Open Key Editor";
    static constexpr const char* kToolBarTemplate = "KeyEditToolBar";
    static constexpr int32_t kContentHeight = 280;
    static constexpr int32_t kMinimumHeight = 293;
    static constexpr int32_t kMinimumWidth = 300;
    static constexpr int32_t kScaleWidth = 50;
    static constexpr int32_t kScrollOptions = 3;
    static constexpr uint32_t kScaleSizeMode = 0xA00;
    static constexpr uint32_t kScrollSizeMode = 0xF00;

    MKeyEditController();
    explicit MKeyEditController(MEditContext* context);
    explicit MKeyEditController(const CmLinkedList& contexts);
    CmObject* clone() const override { return nullptr; }

    int32_t getExtent() const override { return kContentHeight; }
    bool getMinimumSize(int32_t& height, int32_t& width) override;
    UView* createToolBar(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    bool getEditorIdentifier(CmStr& text) const;
    int32_t getLeftInset() override { return kScaleWidth; }
    UView* createLaneContent(const URect& rect, int32_t left, int32_t width) override;
    void addTools(GToolGroup* group) override;
    // The MIDI editor's settings and the note display's vertical zoom.
    void writeUnitSettings() override;

    PKeyEditViewer* getKeyViewer() const { return viewer_; }
    PMidiScaleView* getScaleView() const { return scale_; }

    // A unit for the contexts (the caller holds it).
    static GEditUnitController* createUnit(const CmContainer& contexts);
    // The start-up hook "MKeyEditController".
    static bool startup();
    // Each program's start: the settings' defaults.
    static bool startProgram();

private:
    void init();
    PKeyEditViewer* viewer_ = nullptr; // the frame owns it
    PMidiScaleView* scale_ = nullptr;  // the frame owns it
};

void registerKeyEditControllerClasses();
void registerKeyEditControllerHook();

} // namespace lumetra
