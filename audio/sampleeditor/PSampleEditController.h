#pragma once
// The sample editor: one window per audio clip, opened for a selected audio event (its
// editor constructor, from the registry), for a pool clip (the view component "Audio Clip
// Editor" of "Editor Window") or from a stored window layout. PSampleEditController is the
// window's one edit unit: it builds the waveform viewer, owns the display switches and
// stores them, and plays its clip for preview through the studio's clip previewer.
// Every frame position and count is 64-bit.

#include <cstdint>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/timeview/MEditorConstructor.h"

namespace lumetra {

class FMessage;
class MDataNode;
class MEvent;
class MAudioEvent;
class PAudioClip;
class PAudioScaleView;
class PSampleInformation;
class PSampleSelectionValues;
class PHitpointControls;
class PRegionView;
class UIDescription;
class UIElement;
class UMatrixView;
class PSampleOverview;
class PPool;
class PPreviewer;
class PSampleViewer;
class SampleEditActionFilter;
class TSignatureMap;
class TTempoMap;
class TTimeValue;
class UContextMenu;
class UScale;
class UScrollValue;
class UValue;
class UWindow;

class PSampleEditController : public MEditUnitController {
    LUMETRA_DECLARE_CLASS(PSampleEditController, MEditUnitController)
public:
    static constexpr const char* kSectionName = "PSampleEditor";
    static constexpr int32_t kSettingsVersion = 0;
    static constexpr const char* kWindowIdentifier = "sampleeditor";
    static constexpr const char* kToolBarTemplate = "SampleEditToolBar";
    static constexpr const char* kPanelElement = "optionalSampleEditView";
    static constexpr const char* kSelectionTemplate = "selectionEditView";
    static constexpr const char* kPreviewerName = "PAudioClip";
    static constexpr int32_t kMinimumHeight = 253;
    static constexpr int32_t kMinimumWidth = 529;
    static constexpr int32_t kLeftColumnWidth = 35;
    static constexpr int32_t kInfoLineHeight = 25;
    static constexpr int32_t kIdleMessage = 1000;
    static constexpr uint32_t kPerformMessage = 2000;
    static constexpr uint32_t kQueryMessage = 2001;
    // Value tags.
    static constexpr int32_t kPreviewTag = 20009;
    static constexpr int32_t kPreviewLoopTag = 20010;
    static constexpr int32_t kHitpointModeTag = 20005;
    static constexpr int32_t kShowEventTag = 5000;
    static constexpr int32_t kLevelScaleTag = 5001;
    static constexpr int32_t kZeroAxisTag = 5002;
    static constexpr int32_t kHalfLevelAxisTag = 5003;
    static constexpr int32_t kVerticalScrollTag = 5004;
    static constexpr int32_t kLoopStartTag = 5005;
    static constexpr int32_t kLoopEndTag = 5006;
    static constexpr int32_t kShowInfoTag = 20000;
    static constexpr int32_t kShowRegionsTag = 5007;
    static constexpr const char* kRegionTemplate = "PRegionView";
    static constexpr const char* kRegionListElement = "regionList";
    static constexpr int32_t kRegionPanelHeight = 120;
    static constexpr int32_t kScrollLineStep = 10;
    static constexpr int32_t kScrollPageStep = 50;
    // Ranges shorter than this are not worth looping; a cursor this close to the end
    // previews the whole clip.
    static constexpr int64_t kShortestLoopFrames = 200;
    static constexpr int64_t kEndZoneFrames = 20;
    static constexpr double kDefaultRollSeconds = 2.0;
    static constexpr double kLowestPreviewGain = 0.2;
    static constexpr double kMinVerticalZoom = 0.9;
    static constexpr double kMaxVerticalZoom = 15.0;
    static constexpr double kZoomFramesPerPixel = 1.0 / 20.0; // initial: 1/(20 * rate) s per pixel

    PSampleEditController();
    // Clip mode (no audio event): the editor of a pool clip.
    PSampleEditController(PAudioClip* clip, MEditContext* context);
    // Event mode: the clip is the event's.
    PSampleEditController(MAudioEvent* event, MEditContext* context);
    PSampleEditController(const PSampleEditController&) = delete;
    PSampleEditController& operator=(const PSampleEditController&) = delete;
    ~PSampleEditController() override;
    CmObject* clone() const override { return nullptr; }

    PAudioClip* getClip() const { return clip_; }
    MAudioEvent* getEvent() const { return event_; }
    PSampleViewer* getViewer() const { return viewer_; }
    PAudioScaleView* getLevelScale() const { return levelScale_; }
    PSampleInformation* getInfoLine() const { return infoLine_; }
    bool isClipMode() const { return event_ == nullptr; }

    // --- Window content ---------------------------------------------------------------------
    bool getMinimumSize(int32_t& height, int32_t& width) override;
    int32_t getLeftInset() override { return kLeftColumnWidth; }
    int32_t getLeftColumnWidth() const { return kLeftColumnWidth; }
    UView* createToolBar(const URect& rect) override;
    // The tool bar's tools: range select, zoom, pencil, speaker, scrub and the hitpoint tool
    // with its modes "Disable", "Lock" and "Move".
    void addTools(GToolGroup* group) override;
    // Above the level scale: its unit, which opens the unit menu.
    UView* createTopLeftView(const URect& rect) override;
    bool getTitle(CmStr& text) override;
    bool getSettingsName(CmStr& name, int32_t& version) override;
    bool getWindowIdentifier(CmStr& text) const;
    UValue* getValue(const char* name) override;
    bool checkCondition(const char* name);
    // "optionalSampleEditView": the tool bar's panel with the selection's fields, or in
    // hitpoint mode the hitpoint controls ("HitpointControls").
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // The hitpoint controls' signature box takes their limits.
    UView* verifyView(UView* view, UIElement* element) override;
    PSampleSelectionValues* getSelectionValues() const { return selectionValues_; }
    PHitpointControls* getHitpointControls() const { return hitpointControls_; }
    // In hitpoint mode the ruler counts the clip's own tempo and signature: the loop's tempo
    // and the controls' signature go there (nothing outside hitpoint mode).
    void setRulerTempo(float bpm);
    void setRulerSignature(int16_t numerator, int16_t denominator);
    // The clip's loop markers moved: in hitpoint mode the ruler's locators and count follow.
    void loopMarkersChanged();
    // The panel the tool bar shows now: the selection's fields or the hitpoint controls.
    UView* getShownPanel() const;
    UView* getHitpointPanel() const { return hitpointPanel_; }
    static constexpr const char* kHitpointTemplate = "HitpointControls";
    UView* getCorner() const { return corner_; }
    UView* createLaneContent(const URect& rect, int32_t leftInset, int32_t width) override;
    // The editor's time range is the whole clip where it lies in the project: from the
    // context's origin (the clip's first frame) for the clip's length.
    void getStart(TTime& time) override;
    void getEnd(TTime& time) override;
    // The overview strip, always shown.
    UView* createOverview(const URect& rect, bool& alwaysShown, int32_t width) override;
    PSampleOverview* getOverview() const { return overview_; }

    // --- Vertical zoom and level scroll -----------------------------------------------------
    // The waveform's level magnification (kMinVerticalZoom .. kMaxVerticalZoom); the zoom
    // slider under the scroll bar moves it.
    UScale* getVerticalScale() const { return verticalScale_; }
    // The level scroll in pixels (tag 5004): the scroll bar and a drag on the level scale.
    UScrollValue* getVerticalScrollValue() const { return verticalScroll_; }
    UView* getVerticalScrollBar() const { return verticalScrollBar_; }
    int32_t getVerticalScrollOffset() const;
    // How far a lane's centre may move either way: (h·z − h) / (2c) pixels, truncated; 0
    // without channels.
    static int32_t verticalScrollReach(int32_t height, double zoom, int32_t channels);
    // The scroll range from the viewer's height, the zoom and the clip's channels; with
    // notify a value the new range moved is announced.
    void updateVerticalScroll(bool notify);
    // The viewer took a new zoom: the level scale and the scroll range follow.
    void verticalZoomChanged();

    // --- Settings and window attributes -----------------------------------------------------
    static void initSettings();
    void readUnitSettings() override;
    void writeUnitSettings() override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool showsInfoLine() const { return infoShown_; }
    // Adds the information line under the waveform or takes it away; the waveform follows.
    void setInfoLineShown(bool shown);
    // The region panel along the waveform's bottom (stored as "Show Regions"); the waveform
    // gives up its height.
    void setRegionListShown(bool shown);
    bool showsRegionList() const { return regionsShown_; }
    PRegionView* getRegionView() const { return regionView_; }
    // The level scale taken away or put back; the waveform and the ruler follow.
    void setLevelScaleShown(bool shown);

    // Joining the window's frame: the frame's "Show Info" value (the tool bar's info button)
    // shows and hides this editor's own information line.
    void setController(GEditController* controller) override;

    // The context menu's "Elements": the audio event, the information line, the region
    // list, the level scale and the two axes, each a checked item that toggles it.
    void appendElementsMenu(UContextMenu& menu);
    // A chosen item's tag; false for a tag that is none of them.
    bool toggleElement(int32_t tag);

    // --- Commands and preview ---------------------------------------------------------------
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    bool canClose() override;
    // Tests install a previewer; otherwise the studio's "PAudioClip" entry.
    void setPreviewer(PPreviewer* previewer);
    PPreviewer* getPreviewer() const { return previewer_; }
    int64_t getPreviewStart() const { return previewStart_; }
    bool isPreviewDeferred() const { return previewDeferred_; }
    // 1.0 for a clip; an event's volume, at least kLowestPreviewGain.
    double previewGain() const;
    // The edit cursor as a frame of the clip (negative before it).
    int64_t cursorFrame() const;
    // The same cursor in project seconds.
    double cursorPosition() const;
    // The frames through the previewer for the client, at the preview's gain; the preview
    // starts there.
    bool playFrames(int64_t start, int64_t count, CmObject* client);
    // Plays the frames once; false (nothing plays) for an empty range or a failing play.
    bool playRange(int64_t start, int64_t count);
    // The speaker tool's audition: the frames once, at the preview's gain, without the
    // controller following the playback; false when the previewer cannot play them.
    bool audition(int64_t start, int64_t count);
    // The scrub tool's press: the whole clip scrubbed from the frame, the editor's cursor
    // following; false when the previewer cannot scrub it. scrubTo moves it while it lasts;
    // endScrub stops it and leaves the transport where the scrub ended (in local play mode
    // the editor's pending posted messages are dropped instead).
    bool beginScrub(int64_t frame);
    void scrubTo(int64_t frame);
    void endScrub();
    bool isScrubbing() const { return scrubbing_; }
    // The transport's locators as frames of the clip (not limited to it).
    bool getLoopFrames(int64_t& start, int64_t& end) const;
    // The preview switch turned on: what the rules choose to play.
    bool startPreview();
    // "Zoom to Event": the event's start to end in project time, a twentieth of it beside.
    bool zoomToEvent(bool query);
    // "RestartPreview": plays once from the project time to the clip's end.
    bool restartPreview(const TTime& time);
    // The editor plays on its own (a pool clip's editor): the transport commands preview.
    bool isLocalPlayMode() const;
    // Shows another clip (a new edit version of the event's): the clips this window has
    // shown stay in its undo scope.
    void setClip(PAudioClip* clip);
    // "Selection Changed" from another view of the project while "Link Editors" is on: the
    // first other audio event it selected becomes the edited event. 0 when not followed.
    int32_t followLinkedSelection(FMessage* message);
    // After the project changed: an event that now plays another clip takes the editor with
    // it (a running preview goes on with the new clip); an event taken out of the project
    // hands the editor to its first replacement of its kind, or the window closes; a moved
    // or trimmed event redraws its shading in the viewer and the overview.
    bool updateContexts() override;
    // A project sample rate other than the one the editor counts in: the selection, the
    // ruler's range and zoom, the overview and the waveform follow; false otherwise.
    bool followSampleRate();
    void setActionFilter(SampleEditActionFilter* filter) { actionFilter_ = filter; }
    SampleEditActionFilter* getActionFilter() const { return actionFilter_; }
    // Posts "closeWindow" to the window after cancelling what was posted to this controller.
    void closeWindow() override;

    // The range the rules play when the preview switch goes on: looping plays a selection or
    // the clip's loop range of at least kShortestLoopFrames, else from the cursor (the whole
    // clip when the cursor is before it or in its last kEndZoneFrames).
    struct Range {
        int64_t start = 0;
        int64_t count = 0;
    };
    static Range previewRange(int64_t clipLength, int64_t cursor, bool looping, bool hasSelection, int64_t selStart,
                              int64_t selCount, int64_t loopStart, int64_t loopEnd);
    // "Play from/to Selection Start/End": roll is the post- or pre-roll in frames (0: two
    // seconds at the rate). Count 0 or less: nothing to play.
    static Range playFrom(int64_t position, int64_t roll, double rate, int64_t clipLength);
    static Range playTo(int64_t position, int64_t roll, double rate);

    UValue* getPreviewValue();
    UValue* getPreviewLoopValue();
    UValue* getHitpointModeValue();
    UValue* getShowEventValue();
    // The level scale's show value (tag 5001), on while the scale is shown.
    UValue* getLevelScaleValue();

    static GEditUnitController* createDefault();

private:
    void init();
    int32_t performAction(FMessage* message, bool query);
    double sampleRate() const;
    UValue* makeSwitch(UValue*& value, int32_t tag);
    void previewerChanged();
    // Retains and observes clip_ and its pool's tree; lets both go.
    void observeClip();
    void releaseClip();
    // The tool bar's panel for the hitpoint mode: the hitpoint controls in it, or the
    // selection's fields; the controls are enabled only then. On, the ruler counts bars and
    // beats of the clip's own tempo from its loop start and shows the loop markers as its
    // locators; off, it follows the project again.
    void setHitpointMode(bool on);
    void showClipTimeOnRuler();
    void showProjectTimeOnRuler();
    // The loop markers as the ruler's locators, and the ruler counting from the loop start.
    void showLoopOnRuler();
    // Bars and beats count from this time (the loop start on the project's timeline).
    void countRulerFrom(const TTime& loopStart);
    // The ruler's scale takes the maps and keeps its linear mode (the viewer's columns).
    void giveRulerMaps(TTempoMap* tempo, TSignatureMap* signatures);
    // A loop marker moved on the ruler goes to the clip.
    void loopMarkerMoved(TTimeValue* value);
    void releaseShowInfo();
    void releaseVerticalControls();
    // The clip's first frame in project time (seconds).
    double clipOrigin() const;
    void moveCursorToFrame(int64_t frame);
    // The region panel of the window's content: the skin's "PRegionView" in a region view
    // that the viewer and the panel's table are handed to.
    void buildRegionPanel(const URect& rect);
    void releaseRegionPanel();
    // The play cursor on the preview: while it plays, or where it ended.
    void followPreview(bool ended);
    // The edited event becomes `event` under a new context copied from `parent`; the old
    // context goes. Answers the new context.
    MEditContext* rebindEvent(MAudioEvent* event, MEditContext* parent);
    // Whether the track or part event still places the node (it lies in the project).
    static bool placesNode(const MEvent* part, const MDataNode* node);
    // The first registered edit context of an event that places the node; none without one.
    static MEditContext* findPlacingContext(const MDataNode* node);
    // The window goes under the window of the editor that holds the context (under none when
    // no editor does), so that it does not close with the editor it was opened from.
    void attachToHolderOf(MEditContext* context);
    // After the base replaced the context: the edited event is the context's.
    void syncEventToContext();

    PAudioClip* clip_ = nullptr;   // retained, observed
    PPool* pool_ = nullptr;        // retained; its media tree observed
    MAudioEvent* event_ = nullptr; // not retained
    PPreviewer* previewer_ = nullptr; // retained, observed
    PSampleViewer* viewer_ = nullptr; // retained
    PAudioScaleView* levelScale_ = nullptr; // retained
    PSampleInformation* infoLine_ = nullptr; // retained
    PRegionView* regionView_ = nullptr; // retained
    UMatrixView* regionTable_ = nullptr; // the panel's, while it is being built
    PSampleSelectionValues* selectionValues_ = nullptr;
    PHitpointControls* hitpointControls_ = nullptr; // for the observed clip
    UView* panelContainer_ = nullptr; // not retained: the tool bar holds it
    UView* selectionPanel_ = nullptr; // retained
    UView* hitpointPanel_ = nullptr;  // retained
    UView* corner_ = nullptr; // retained
    PSampleOverview* overview_ = nullptr; // retained
    UValue* previewValue_ = nullptr;
    UValue* previewLoopValue_ = nullptr;
    UValue* hitpointModeValue_ = nullptr;
    UValue* showEventValue_ = nullptr;
    UValue* cursorPosValue_ = nullptr;
    UValue* levelScaleValue_ = nullptr;
    UValue* showInfoValue_ = nullptr; // the frame's, retained while this unit owns it
    UScale* verticalScale_ = nullptr; // owned; the viewer observes it
    UScrollValue* verticalScroll_ = nullptr; // owned (tag 5004)
    UView* verticalScrollBar_ = nullptr; // retained
    SampleEditActionFilter* actionFilter_ = nullptr; // the window's, owned by its processor
    TTempoMap* ownTempoMap_ = nullptr;         // the ruler's while in hitpoint mode, not retained
    TSignatureMap* ownSignatureMap_ = nullptr; // likewise
    int64_t previewStart_ = 0;
    double verticalZoom_ = kMinVerticalZoom;
    bool previewDeferred_ = true;
    bool scrubbing_ = false;
    int64_t scrubFrame_ = 0;
    bool restarting_ = false;
    bool idleReceiver_ = false;
    bool infoShown_ = true;
    bool regionsShown_ = false;
};

// The registry's constructor for audio events.
class PSampleEditorConstructor : public MEditorConstructor {
    LUMETRA_DECLARE_CLASS(PSampleEditorConstructor, MEditorConstructor)
public:
    bool acceptsEvent(MEvent* event) override;
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;
    static PSampleEditorConstructor* getInstance();
};

// Not looping, longer than 0 frames, every file present.
bool canEditClip(PAudioClip* clip);
// The available area inset by width/16 left and right and height/5 at top and bottom.
URect sampleEditorRect(const URect& available);
// The pool's way in: the open window of the clip brought forward, else a new one (which the
// caller shows); null when the object is not an editable clip.
UWindow* openClipEditor(CmObject* clip, CmObject* context);
// The open sample editor window of the clip or event, or none.
UWindow* findSampleEditorWindow(CmObject* model);

void registerSampleEditControllerClasses();
void registerSampleEditorHook();

} // namespace lumetra
