#pragma once
// The audio part editor's edit unit: it owns the editor's settings, its tools and tool-bar
// values, the lane display (PAudioPartViewer) and the audition of the edited parts through
// the studio's audio clip previewer: the preview switch, the play tool and the scrub tool.

#include <cstdint>

#include "editors/eventframework/MEditUnitController.h"

namespace lumetra {

class CmContainer;
class MAudioEvent;
class MAudioPartEvent;
class PAudioPartViewer;
class PColorMenuController;
class MQuantizePresetValue;
class PPreviewer;
class PSnapper;
class UScale;
class UZoomValue;

class MAudioPartEditController : public MEditUnitController {
    LUMETRA_DECLARE_CLASS(MAudioPartEditController, MEditUnitController)
public:
    static constexpr const char* kSectionName = "MAudioPartEditController";
    static constexpr int32_t kSettingsVersion = 1;
    static constexpr const char* kEditorIdentifier = "audioparteditor";
    static constexpr const char* kToolBarTemplate = "AudioPartEditToolBar";
    static constexpr int32_t kExtent = 187;
    static constexpr int32_t kMinimumHeight = 255;
    static constexpr int32_t kMinimumWidth = 399;
    static constexpr double kDefaultVerticalZoom = 5.0;
    static constexpr double kMinDataZoom = 1.0;
    static constexpr int32_t kMaxDataZoom = 15;
    static constexpr int32_t kPeriodicMessage = 1000;
    // The studio entry of the audio clip previewer.
    static constexpr const char* kPreviewerName = "PAudioClip";
    // Where a selected-clips list goes in the pool (the pool window installs it).
    using PoolSelector = bool (*)(MRoot* root, const CmContainer& clips);

    MAudioPartEditController();
    explicit MAudioPartEditController(const CmLinkedList& contexts);
    MAudioPartEditController(const MAudioPartEditController&) = delete;
    MAudioPartEditController& operator=(const MAudioPartEditController&) = delete;
    // Stops a preview it plays, stops observing the previewer and lets its values go.
    ~MAudioPartEditController() override;

    void update(CmObject* sender, int32_t hint) override;
    // "Vertical Zoom", "Vertical Scroll" and "Data Zoom", then the base's.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage* message) override;
    int32_t getExtent() const override { return kExtent; }
    bool getMinimumSize(int32_t& height, int32_t& width) override;
    UView* createToolBar(const URect& rect) override;
    // "Audio Part Editor: " and the edited part's name.
    bool getTitle(CmStr& text) override;
    bool getSettingsName(CmStr& name, int32_t& version) override;
    bool getEditorIdentifier(CmStr& text) const;
    UValue* getValue(const char* name) override;
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override;
    // Select (with its sizing modes), range, zoom, erase, split, mute, play and scrub, each
    // only when the group has none of its class yet.
    void addTools(GToolGroup* group) override;
    void writeUnitSettings() override;
    // "audioControls" and "nudge".
    UView* createCustomView(UIElement* element, UIDescription* description) override;

    PAudioPartViewer* getViewer() const { return viewer_; }
    UScale* getLaneScale() const { return laneScale_; }
    UZoomValue* getDataZoom() const { return dataZoom_; }
    PSnapper* getSnapper() const { return snapper_; }
    PPreviewer* getPreviewer() const { return previewer_; }
    double getPreviewOrigin() const { return previewOrigin_; }
    // Finds the studio's previewer and observes it; false without one.
    bool findPreviewer();

    // --- Preview ----------------------------------------------------------------------------
    // The "Preview" message's work: true when the previewer plays the collected audio.
    bool startPreview();
    void stopPreview();
    bool isPreviewPlaying() const;
    // The "preview" switch of the editor's tool bar; with start as the user's switch, which
    // starts or stops the preview.
    void setPreviewControl(int32_t value, bool start = false);
    // Message 1000: the cursor follows the preview unless a tool drives it.
    void followPreview();
    // The play tool: the event's clip from the global time to the event's end.
    bool playEvent(MAudioEvent* event, MEditContext* context, double global);
    void stopSpeaker();
    // The scrub tool: collects the part and scrubs from the pixel's time.
    bool beginScrub(int32_t x);
    void scrubTo(int32_t x);
    void endScrub();
    bool isToolDrivingCursor() const { return toolDrivesCursor_; }

    // With it on, a "Selection Changed" from another time view of the project makes the
    // audio parts selected there the edited ones.
    void setFollowsSelection(bool on) { followsSelection_ = on; }
    bool followsSelection() const { return followsSelection_; }

    // "Find Selected in Pool": -1 without selected events on a query; 1 when done.
    int32_t findSelectedInPool(bool query);
    // The clips of the selected events, each once, in selection order.
    void collectSelectedClips(CmContainer& clips) const;
    static void setPoolSelector(PoolSelector selector);
    static PoolSelector getPoolSelector();

    // The settings section's defaults, stored where missing (the start-up hook's work).
    static void initSettings();
    static bool startup();
    // The editor constructor's factory.
    static GEditUnitController* createUnit(const CmContainer& contexts);

private:
    void init();
    MAudioPartEvent* firstPart(MEditContext** context = nullptr) const;
    // Collects the part from the part-relative start for the length (0: to the part's end)
    // into the list; the project time of the collected start.
    bool collectPart(double relativeStart, double length, CmContainer& segments, double& origin) const;
    double pixelSeconds(int32_t x) const;
    int32_t currentVerticalScroll() const;

    PAudioPartViewer* viewer_ = nullptr; // retained
    UScale* laneScale_ = nullptr;
    UZoomValue* dataZoom_ = nullptr;
    PSnapper* snapper_ = nullptr;
    PColorMenuController* colorMenu_ = nullptr;
    MQuantizePresetValue* quantizeChoice_ = nullptr;
    PPreviewer* previewer_ = nullptr; // observed and retained
    double previewOrigin_ = 0.0;
    int32_t verticalScroll_ = 0;
    bool toolDrivesCursor_ = false;
    bool speakerPlaying_ = false;
    bool scrubbing_ = false;
    bool followsSelection_ = false;
};

void registerAudioPartEditorClasses();
void registerAudioPartEditorHook();

} // namespace lumetra
