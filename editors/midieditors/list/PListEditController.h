#pragma once
// The list editor: the project structure as a tree beside the list of the open entry's
// items (the project browser's informer gives rows, columns and cell edits), and, while the
// list shows a MIDI part, a value bar at the right edge with each event's main value.

#include <cstdint>
#include <vector>

#include "editors/eventframework/MEditUnitController.h"
#include "editors/midi/MMidiInputSwitches.h"
#include "editors/midi/MQuantizeMenu.h"
#include "editors/midi/PMidiStepInput.h"
#include "framework/editors/GViewer.h"

namespace lumetra {

class CmContainer;
class GExplorerView;
class USeparatorView;
class GFolderViewer;
class GTree;
class GTreeEntry;
class GTreeViewer;
class MEvent;
class MMacroCommand;
class MMidiEvent;
class MRoot;
class PArrInformer;
class PColorMenuController;
class PListFilterController;
class PMidiColorMenu;
class PListViewer;
class TTimeControl;
class ULabel;
class UValue;
class UScrollView;

// One bar per row: the event's main value as a bar growing from the right edge.
class PListValueViewer : public GViewer {
    LUMETRA_DECLARE_CLASS(PListValueViewer, GViewer)
public:
    static constexpr int32_t kWidth = 80;
    static constexpr int32_t kBackgroundBrush = 18;
    static constexpr int32_t kNoteBrush = 0;
    static constexpr int32_t kWideValueBrush = 7;
    static constexpr int32_t kValueBrush = 9;

    PListValueViewer() = default;
    // Follows the list (retained); the informer is only kept.
    PListValueViewer(GFolderViewer* list, PArrInformer* informer);
    ~PListValueViewer() override;

    void draw(const URect& update) override;
    void update(CmObject* sender, int32_t hint) override;
    // Keeps its own draw tool: the tools the window hands out are refused.
    void setTool(GTool* tool) override;
    // Takes the list's height, keeping its left, top and right.
    void matchHeight();
    // The draw tool's steps: a stroke over the rows sets each row's value from x.
    void manipulate(GManipulator* manipulator, const UPoint& point) override;
    // One step of a stroke (1 press, 2 move, 3 release); false unless the tool draws.
    bool editValues(int32_t phase, const UPoint& point);
    // The event with a value in the row under the point (the last row below the rows).
    bool findRowAt(const UPoint& point, MMidiEvent*& event, GTreeEntry*& entry, int32_t& row);
    void redrawRow(int32_t row);
    // The window's event display (not counted): a stroke redraws it where its colours
    // follow the values.
    void setEventDisplay(PListViewer* display) { display_ = display; }
    // The bar's left edge for a row's value: (1 - v) of the width.
    static int32_t barLeft(float normalized, int32_t width) { return int32_t((1.0f - normalized) * float(width)); }
    // The value an x stands for: max × (1 − x / width), kept in 0..max.
    static int32_t valueAt(int32_t x, int32_t width, int32_t maximum);

private:
    MEditContext* currentContext() const;
    // The row's entry in the shown list; none past the rows.
    GTreeEntry* entryAtRow(int32_t row) const;
    void setValueFromX(MMidiEvent* event, int32_t row, int32_t x, MEditContext* context);

    GFolderViewer* list_ = nullptr; // counted
    PArrInformer* informer_ = nullptr;
    PListViewer* display_ = nullptr;
    // One stroke: the events touched, the last point and row, the undo step being filled.
    std::vector<MMidiEvent*> touched_;
    UPoint last_;
    int32_t lastRow_ = -1;
    MMacroCommand* macro_ = nullptr;
    MMidiEvent* current_ = nullptr;
    int32_t currentRow_ = -1;
};

class PListEditController : public MEditUnitController, public PMidiStepInputClient {
    LUMETRA_DECLARE_CLASS(PListEditController, MEditUnitController)
public:
    static constexpr const char* kEditorName = "Open List Editor";
    static constexpr const char* kSection = "PListEditController";
    static constexpr const char* kPageName = "listeditor";
    static constexpr int32_t kDefaultTreeWidth = 170;
    static constexpr int32_t kDefaultExplorerWidth = 500;
    // Without a settings section.
    static constexpr int32_t kFallbackTreeWidth = 210;
    static constexpr int32_t kHeaderHeight = 16;
    static constexpr int32_t kValueColumnWidth = 50;
    static constexpr int32_t kMidiPartView = 5;
    static constexpr int32_t kFilterSwitchTag = 77;
    static constexpr int32_t kTreeSwitchTag = 78;
    static constexpr const char* kToolBarTemplate = "ListEdToolbarGeneral";
    static constexpr const char* kFilterTemplate = "ListEditorFilterView";
    static constexpr const char* kNonMidiBarTemplate = "ListEdToolbarNonMidi";
    static constexpr const char* kMidiPartBarTemplate = "ListEdToolbarMidiPart";

    // Browser mode without a project: builds nothing.
    PListEditController();
    // List mode on the part's context (retained).
    explicit PListEditController(MEditContext* context);
    PListEditController(const PListEditController&) = delete;
    PListEditController& operator=(const PListEditController&) = delete;
    ~PListEditController() override;
    CmObject* clone() const override { return nullptr; }

    // Without a ruler: the explorer and the value bar.
    UView* createView(const URect& rect) override;
    // "ListEdToolbarGeneral" of the skin, then "ListEdToolbarNonMidi" and
    // "ListEdToolbarMidiPart" right of it, the one shown that fits the list; none without
    // the first.
    UView* createToolBar(const URect& rect) override;
    // The MIDI part's bar is shown, the other hidden, or the reverse.
    void showMidiPartBar(bool midi);
    UView* getNonMidiBar() const { return nonMidiBar_; }
    UView* getMidiPartBar() const { return midiPartBar_; }
    // The tool bar's "toolGroup" is the window's; other names none.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    // Select, draw, erase, zoom and mute, each unless the group has it.
    void addTools(GToolGroup* group) override;
    // "stepInput" and "selChanger" (the MIDI part's step input and selection changer),
    // "filterButton" (tag 77), "treeButton" (tag 78), "mask", the MIDI editors' shared
    // values of the project ("editFeedback", "lengthSnap", "insertVelocity" and the input
    // filters), "midiColor" (its colour mode also colours the display), "scaleSnap" (the
    // ruler's snap), and the window's "snapOnOff" and "autoScrollButton"; none for other names.
    UValue* getValue(const char* name) override;
    // Puts the tree pane back beside the list, or takes it out: the explorer widens or
    // narrows by the pane's width and the ruler, the display and the bottom bar follow.
    // Nothing when it already is so or before the window is built.
    void showTree(bool show);
    // Shows or hides the filter bar above the content; nothing when it already is so.
    void showFilterBar(bool show);
    // The widths, the filter mask and the filter switch, for the next editor.
    void writeUnitSettings() override;
    // The window layout's "FilterView" (the filter switch) and "FilterSetting" (the mask).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // "Before Close" stores the settings, then the base; the step input's navigation, the
    // two input toggles and the selection changer's messages.
    bool handleMessage(FMessage* message) override;
    // The display's context is told first; the step input or selection changer that runs
    // takes its input port only while this is the active editor.
    void setActive(bool active) override;

    // What the step input asks: the list's part, the window's insert position.
    MEditContext* getCurrentContext() override;
    bool getStepPosition(TTime& time) override;
    void setStepPosition(const TTime& time) override;
    // The position display edits the insert position, under "Insert Position", while step
    // input is on, else shows the mouse's; the selection changer stops when it goes on.
    void stepInputActivated(bool on) override;
    PMidiStepInput* getStepInput() const { return inputs_.getStepInput(); }
    PMidiSelectionChanger* getSelectionChanger() const { return inputs_.getSelectionChanger(); }
    TTimeControl* getPositionDisplay() const { return positionDisplay_; }
    ULabel* getMouseLabel() const { return mouseLabel_; }
    ULabel* getInsertLabel() const { return insertLabel_; }
    bool isFilterBarShown() const { return filterShown_; }
    PListFilterController* getFilterController() const { return filter_; }
    // Under the window's ruler: the explorer left of the ruler, the event display under it
    // and the value bar right of it.
    UView* createLaneContent(const URect& rect, int32_t left, int32_t right) override;
    // The explorer's width: "Explorer Width" less the hidden tree pane in list mode.
    int32_t getLeftInset() override;
    int32_t getRightInset() override { return PListValueViewer::kWidth; }
    bool getTitle(CmStr& text) override;
    void update(CmObject* sender, int32_t hint) override;
    using MEditUnitController::update;
    // Attached to a time editor, the unit gives it a new snapper of its own (searching the
    // child views); detached, it takes that snapper back, as it refers to this unit.
    void setController(GEditController* controller) override;

    PArrInformer* getInformer() const { return informer_; }
    GFolderViewer* getListViewer() const { return list_; }
    PListValueViewer* getValueBar() const { return valueBar_; }
    PListViewer* getEventDisplay() const { return display_; }
    USeparatorView* getSeparator() const { return separator_; }
    bool isListMode() const { return listMode_; }
    // In list mode the tree starts hidden: the list has the explorer's whole width.
    bool isTreeHidden() const { return treeHidden_; }
    // The title for the list's open entry: "List Editor - [Midi Part] name" and the like.
    void makeTitle(GTreeEntry* entry, CmStr& text) const;

    // The answer without an open entry in the list.
    static constexpr int32_t kNoList = -10;
    // The row at the song position (project seconds) among the list's shown rows: the row
    // of the first item starting at it, else the row before the first item starting after
    // it (-1 when that is the first row), else the last row (-1 for no rows). Hands out
    // that row's entry and the entry of the row `previousRow`.
    int32_t findEntryAtTime(double seconds, int32_t previousRow, GTreeEntry** entry = nullptr,
                            GTreeEntry** previousEntry = nullptr) const;
    // Marks the row at the song position in the list and, with auto-scroll on, scrolls it
    // into view.
    void followSongPosition(double seconds);

    // A unit for the first part's context (the caller holds it); none for no context.
    static GEditUnitController* createForPart(const CmContainer& contexts);
    // The settings' defaults, each filed only when missing.
    static void fileDefaults();
    // The start-up hook "PListEditController": the editor's constructor, once a process.
    static bool registerListEditor();
    // Each program's start ("PListEditController Settings"): the settings' defaults.
    static bool startProgram();

private:
    CmObject* snapper_ = nullptr; // the one given to the time editor, counted
    int32_t treeWidth() const;
    // An item's start in project seconds; false for a row without an item.
    bool itemStart(GTreeEntry* entry, MEditContext* context, double& seconds) const;
    void listenToTransport(bool on);
    void hideTree(GExplorerView* explorer, int32_t width);
    // The bar's width beside the explorer; 0 without one.
    int32_t separatorWidth() const;
    UView* buildContent(const URect& rect, int32_t left, int32_t right, bool withDisplay);
    void showValueBar(bool show);

    MRoot* root_ = nullptr; // counted
    GTree* tree_ = nullptr; // counted
    PArrInformer* informer_ = nullptr; // the explorer keeps it
    GFolderViewer* list_ = nullptr;
    UView* explorer_ = nullptr; // the frame owns it
    USeparatorView* separator_ = nullptr; // between the explorer and the display; the frame owns it
    GTreeViewer* treeViewer_ = nullptr; // counted while the unit follows it
    PListValueViewer* valueBar_ = nullptr;
    PListViewer* display_ = nullptr; // the frame owns it
    // Out of the explorer while the tree is hidden, then the unit's.
    UView* treePane_ = nullptr;
    UView* secondPane_ = nullptr;
    bool treeHidden_ = false;
    // Where the tree pane ends, its separator's middle, shown or not: the explorer's change
    // in width when it comes or goes, and the tree's width in the settings.
    int32_t treeSplit() const;
    PListFilterController* filter_ = nullptr; // counted
    UView* filterView_ = nullptr;             // the unit's while out of the window, else the frame's
    UValue* filterSwitch_ = nullptr;          // counted
    UValue* treeSwitch_ = nullptr;            // counted
    PMidiColorMenu* colorMenu_ = nullptr;     // counted
    PColorMenuController* eventColorMenu_ = nullptr; // counted
    MQuantizeMenu quantize_;
    MMidiInputSwitches inputs_{this, this};
    TTimeControl* positionDisplay_ = nullptr; // retained; the tool bar holds it
    ULabel* mouseLabel_ = nullptr;            // retained; the tool bar holds it
    ULabel* insertLabel_ = nullptr;           // retained; in the tool bar once step input was on
    UView* nonMidiBar_ = nullptr;             // counted, and held by the tool bar
    UView* midiPartBar_ = nullptr;            // counted, and held by the tool bar
    bool filterShown_ = false;
    UScrollView* valueFrame_ = nullptr; // the unit's while out of the window, else the frame's
    UView* frame_ = nullptr;
    bool listMode_ = false;
    bool valueShown_ = false;
    bool listening_ = false;
};

void registerListEditorClasses();
void registerListEditorHook();

} // namespace lumetra
