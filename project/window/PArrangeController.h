#pragma once
// The project window's edit unit: the one unit of the project window's time edit
// controller. It names and sizes the window, binds the switches of the window's skin,
// keeps the record-information line (free recording time on the project's volume), opens
// the project's tool windows (pool, markers, master track, notepad) and asks to save when
// the window closes.

#include "editors/eventframework/MEditUnitController.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <string>

namespace lumetra {

class MEventController;

class CmLinkedList;
class FAttributes;
class FMessage;
class GAction;
class GToolGroup;
class MRoot;
class MEditContext;
class PColorMenuController;
class MQuantizePresetValue;
class PArrangement;
class PInspectorInfoView;
class PTimeQuantizer;
class PTrackControlList;
class PTrackList;
class PTrackViewList;
class USeparatorView;
class UFont;
class UTextDisplay;
class UView;
class URect;
class UStringValue;
class UValue;
class UWindow;

// A tool window of a project, made by the subsystem that owns it (none registered: the
// kind opens nothing).
using PToolWindowMaker = CmObject* (*)(class PArrangeController* controller, bool show);
// The commands that live in the project's dialogs, installed by the program: the project
// setup dialog (run modally on the document; `captureFromTransport` first takes the
// transport's state into the setup), the save of the project to a new folder, and the
// export through a "Project Filter" of that name (asked with no document: whether the user
// left that filter switched on). None installed: the command is refused.
using PSetupDialogRunner = bool (*)(PArrangement* document, bool captureFromTransport);
using PSaveToNewFolder = bool (*)(class PArrangeController* controller);
using PProjectFilterExport = bool (*)(PArrangement* document, const char* filterName);

class PArrangeController : public MEditUnitController {
    LUMETRA_DECLARE_CLASS(PArrangeController, MEditUnitController)
public:
    static constexpr int32_t kPoolTag = 20000;
    static constexpr int32_t kMarkerTag = 20001;
    static constexpr int32_t kTrackMixerTag = 20002;
    static constexpr int32_t kInspectorTag = 20003;
    static constexpr int32_t kMinWidth = 500;
    static constexpr int32_t kMinHeight = 293;
    static constexpr int32_t kSettingsVersion = 0;
    static constexpr const char* kSettingsName = "PArrangeWindow";
    static constexpr const char* kHelpKey = "projectwindow";
    // Tool window kinds.
    static constexpr int32_t kPoolWindow = 0;
    static constexpr int32_t kMarkerWindow = 1;
    static constexpr int32_t kMasterTrackWindow = 2;
    static constexpr int32_t kNotepadWindow = 5;
    static constexpr int32_t kToolWindowKinds = 6;
    // The window's layout; the controls take the left column but its last 4 pixels.
    static constexpr int32_t kLeftColumnWidth = 194;
    static constexpr int32_t kControlsWidth = 190;
    static constexpr int32_t kRulerHeight = 20;
    static constexpr int32_t kBarMarginTop = 60;
    static constexpr int32_t kBarMarginBottom = 105;
    static constexpr int32_t kMemoryHeight = 25;
    static constexpr int32_t kHeightSliderHeight = 80;
    static constexpr int32_t kZoomSliderHeight = 60;
    static constexpr int32_t kInspectorWidth = 160;

    // For the class registry: no context, no document.
    PArrangeController();
    explicit PArrangeController(MEditContext* context);
    PArrangeController(const PArrangeController&) = delete;
    PArrangeController& operator=(const PArrangeController&) = delete;
    ~PArrangeController() override;
    CmObject* clone() const override { return nullptr; }

    // The project window of a document: a time edit controller over the project's root
    // with this unit as its one unit, filling the desktop below the menu bar, attached to
    // the desktop (so the window lists name it); hidden. The window holds the controller.
    static UWindow* createProjectWindow(PArrangement* document);
    // The frame the project window's controller is given: its window, frame and title bar
    // included, covers the main screen below the menu bar.
    static URect defaultFrame();

    // The settings defaults of "PArrangeWindow" (entered once, at start-up).
    static void startup();

    PArrangement* getDocument() const { return document_; }
    PTrackList* getTrackList() const { return trackList_; }

    bool getMinimumSize(int32_t& height, int32_t& width) override;
    // The tool bar and its tools (PArrangeControllerTools.cpp).
    static constexpr const char* kPlainTools[] = {"PSplitTool", "PGlueTool", "PEraseTool", "PZoomTool", "PMuteTool"};
    static constexpr int32_t kToolBarGap = 8;
    void addTools(GToolGroup* group) override;
    UView* createToolBar(const URect& rect) override;
    // The window's content (PArrangeControllerLayout.cpp).
    UView* createView(const URect& contentRect) override;
    // The overview strip, shown by the editor's "Show Overview" switch.
    UView* createOverview(const URect& rect, bool& alwaysShown, int32_t width) override;
    UView* getLeftColumn() const { return leftColumn_; }
    UView* getRightPane() const { return rightPane_; }
    PTrackControlList* getControlList() const { return controlList_; }
    PTrackViewList* getTrackViewList() const { return trackViewList_; }
    UTextDisplay* getRecordLine() const { return recordLine_; }
    USeparatorView* getSeparator() const { return separator_; }
    bool getTitle(CmStr& text) override;
    bool getSettingsName(CmStr& name, int32_t& version) override;
    static const char* getHelpKey() { return kHelpKey; }
    void setController(GEditController* controller) override;
    UValue* getValue(const char* name) override;
    void update(CmObject* sender, int32_t hint) override;
    // The window's messages and the project commands (PArrangeControllerCommands.cpp):
    // answers 1 handled (available), -1 refused, 0 not handled (written into the message
    // where the bool cannot carry it).
    bool handleMessage(FMessage* message) override;
    // Inserts the media objects through the track views, as "Edit"/"Insert" with a transfer
    // matrix (into the selected track when asked).
    void insertMedia(CmLinkedList& list, PTrackViewList* trackViewList, bool intoSelectedTrack);
    // "Find Selected in Pool": -1 when no selected event plays an audio clip; else 1, and
    // performed, the pool window opens and selects the clips.
    int32_t findSelectedInPool(bool query);
    // The clips of the track views' selected audio events, each once, in selection order.
    void collectSelectedClips(CmContainer& clips) const;
    // The project saved to a new folder, through the installed command; false without one.
    bool saveToNewFolder();
    static void setSetupDialogRunner(PSetupDialogRunner runner);
    static void setSaveToNewFolder(PSaveToNewFolder save);
    static PSetupDialogRunner getSetupDialogRunner();
    static PSaveToNewFolder getSaveToNewFolder();
    static void setProjectFilterHandler(PProjectFilterExport handler);
    // The close request: stops the transport, asks to save a changed project (or one
    // whose backup is newer), removes the older backup ("#" name) and a newer backup.
    bool canClose() override;
    void readUnitSettings() override;
    void writeUnitSettings() override;

    // A project tool window (kinds above); none for another kind or without a maker.
    CmObject* openToolWindow(int32_t kind, bool show);
    void openTrackSheet(MRoot* root);
    static void setToolWindowMaker(int32_t kind, PToolWindowMaker maker);

    // The record-information line's text, refreshed from the volume of the project's
    // working directory, the setup and the record-enabled inputs.
    void updateRecordInfo();
    const char* getRecordInfo() const;
    bool isRecordInfoRunning() const { return recordInfoRunning_; }
    // The idle pass refreshes the line at most this often (ms), once recording ran or the
    // project changed; the next time is shared by every project window.
    static constexpr int32_t kRecordInfoInterval = 15000;
    void refreshRecordInfoWhenDue();
    static void resetRecordInfoRefreshForTesting();
    // The line for a volume that answered `freeBytes` (none: `answered` false), with
    // `channels` record-enabled input channels (0 counts as 1).
    static std::string formatRecordInfo(bool answered, uint64_t freeBytes, float sampleRate, int32_t sampleSize,
                                        int32_t channels);
    static std::string formatRecordLine(float sampleRate, int32_t sampleSize, int32_t hours, int32_t minutes);
    // The left column's width: at least kLeftColumnWidth, and as wide as the record line's
    // widest usual text (the highest rate and size, four-digit hours) needs in its font.
    static int32_t leftColumnWidth(const UFont& font);

    // The window's title ("<application> Project - <project>") put on the window.
    void updateWindowTitle();

    // Window-layout state: scroll, zoom, inspector sections, the controls' width, the
    // inspector switch; only while a layout is captured or restored.
    // In a layout: the scroll, zoom, column width, the inspector's sections and whether it
    // shows, and the shown track's own inspector state under kTrackStateMember.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    static constexpr const char* kTrackStateMember = "InspectorTrackState";

    // The inspector beside the rows, shown by the "Show Inspector" switch.
    void showInspector(bool show);
    // The inspector shows the first selected track of the active project (none else).
    void updateInspector();
    // The controller of the track the inspector shows; none.
    MEventController* inspectedController() const;
    PInspectorInfoView* getInspector() const { return inspector_; }

    UValue* getInspectorValue() const { return inspectorValue_; }
    FAttributes* getInspectorState() const { return inspectorState_; }

private:
    UValue* switchValue(UValue*& value, int32_t tag);
    // The colour menu over the project's event colours, made on first use.
    UValue* eventColorValue();
    // The quantize preset choice over the MIDI setup's quantize; its first use hands the
    // time scale the holder of that quantize.
    UValue* quantizeValue();
public:
    // The one holder of the MIDI setup's quantize that the time scales round with.
    static PTimeQuantizer* setupQuantizer();

private:
    UWindow* projectWindow() const;
    int32_t dispatch(FMessage* message);
    // The base handler's integer answer.
    int32_t baseAnswer(FMessage* message);
    int32_t actionAnswer(GAction* action, FMessage* message, bool query);
    int32_t addTracks(GAction* action);
    int32_t removeTracks(GAction* action, bool query);
    void colorTracks(GAction* action);
    void showAutomation(bool used);
    int32_t importMidiFile();
    int32_t exportMidiFile();

    PArrangement* document_ = nullptr; // retained
    PTrackList* trackList_ = nullptr;  // the root's
    // The views belong to the window.
    UView* rightPane_ = nullptr;
    PTrackViewList* trackViewList_ = nullptr;
    UView* leftColumn_ = nullptr;
    PTrackControlList* controlList_ = nullptr;
    USeparatorView* separator_ = nullptr;
    UTextDisplay* recordLine_ = nullptr;
    UValue* inspectorValue_ = nullptr;
    PInspectorInfoView* inspector_ = nullptr; // one reference while shown
    FAttributes* inspectorState_ = nullptr;
    UValue* poolValue_ = nullptr;
    UValue* markerValue_ = nullptr;
    UValue* trackMixerValue_ = nullptr;
    UStringValue* recordInfoText_ = nullptr;
    PColorMenuController* colorMenu_ = nullptr;
    MQuantizePresetValue* quantizeValue_ = nullptr; // "quantMenu", made on first use
    bool recordInfoRunning_ = false;
};

void registerArrangeControllerClass();

} // namespace lumetra
