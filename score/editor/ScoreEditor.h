#pragma once
// The score editor window: the constructor that opens it on selected MIDI parts (the MIDI
// editor "Open Scores"), the window, its edit controller holding the window's status values,
// the edit unit that builds the pane with the score view, and the filter of the window's
// undo history.

#include <cstdint>

#include "editors/midi/PMidiStepInput.h"
#include "editors/timeview/MEditorConstructor.h"
#include "foundation/containers/CmArray.h"
#include "framework/GAction.h"
#include "framework/editors/GEditController.h"
#include "framework/editors/GEditUnitController.h"
#include "transport/TTime.h"
#include "ui/windows/UDocWindow.h"

namespace lumetra {

class MContext;
class MEditContext;
class MRoot;
class MQuantizePresetValue;
class PLengthSnapValue;
class PMidiEvent;
class PMidiNoteValue;
class PMidiSelectionChanger;
class UIntValue;
class UValue;
class ScoreFrame;
class ScNoteValues;
class ScToolbar;
class TTimeValue;
class UScoreView;

class ScoreWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(ScoreWindow, UDocWindow)
public:
    static constexpr int32_t kLeft = 10, kTop = 45, kRight = 600, kBottom = 400;
    static constexpr uint32_t kStyle = 0x23AFF;
    static constexpr const char* kContentTitle = "scoreeditor";
    static constexpr int32_t kBackgroundColour = 1;

    ScoreWindow();
    ScoreWindow(const URect& frame, uint32_t style);
    // A window closed while in front takes the score menu's items with it.
    ~ScoreWindow() override;
    CmObject* clone() const override { return nullptr; }
    // The score menu's items are in the menu bar while a score window is in front. The first
    // activation reopens the score panels that were open when a score window last closed.
    void onWindowActivated() override;
    void onWindowDeactivated() override;
    // Panels closed with their score window stay marked open.
    bool requestClose() override;
    void close() override;

private:
    bool panelsReopened_ = false;
};

// The window's edit controller: the owner of the window, holding the values its bars show,
// and the host of the MIDI step input and selection changer, which enter into the part under
// the score's step position.
class ScStatusValues : public GEditController, public PMidiStepInputClient {
    LUMETRA_DECLARE_CLASS(ScStatusValues, GEditController)
public:
    static constexpr const char* kFrameInitMessage = "ScoreFrame init";
    // The flags word: autoscroll was switched off by scrolling while the transport ran; the
    // stored step-input states are still to be restored.
    enum : uint16_t { kAutoscrollStopped = 0x1, kStatesPending = 0x2 };
    // The status set's "Layer" bit that keeps the autoscroll switch.
    static constexpr int8_t kAutoscrollLayerBit = 64;
    static constexpr int32_t kVoiceMax = 8;

    // The first edited item (retained) gives the project.
    explicit ScStatusValues(MContext* first);
    ScStatusValues(const ScStatusValues&) = delete;
    // Stores the autoscroll switch and the two aids' states ("StepInput").
    ~ScStatusValues() override;
    CmObject* clone() const override { return nullptr; }

    MContext* getFirstItem() const { return first_; }
    // The shown page in page mode, from 1; its owner is the score frame shown.
    UIntValue* getPageValue() const { return page_; }
    // The current voice (0..8), from the status set's; its owner is the score frame shown.
    UIntValue* getVoiceValue() const { return voice_; }
    // The window's current tool: the last tool chosen in the program when the window is made,
    // then what this window's frames choose, so that another window's choice leaves it.
    int16_t getTool() const { return tool_; }
    void setTool(int16_t code) { tool_ = code; }
    UValue* getAutoscrollValue() const { return autoscroll_; }
    // Two values the score fills and reads: a count (0 up, 0 at first) and a number of lines
    // (1..20, 4 at first).
    UIntValue* getCountValue() const { return count_; }
    UIntValue* getLinesValue() const { return lines_; }
    // The pitch display (0..127, shown as note names), 0 at first.
    PMidiNoteValue* getPitchValue() const { return pitch_; }
    // The position display: the step position while step input is on (negative allowed).
    TTimeValue* getPositionValue() const { return position_; }
    // The time the score reports (the pane's position field shows it while that is on).
    TTimeValue* getTimeValue() const { return time_; }
    // The choice among the quantize presets over the MIDI setup's quantize, and the insert
    // length (0 follows the quantize; 1..24 a note value, see PLengthSnapValue).
    MQuantizePresetValue* getQuantizeValue() const { return quantize_; }
    PLengthSnapValue* getInsertLengthValue() const { return insertLength_; }
    // The icon bar's note value, in step with the two above.
    ScNoteValues* getNoteValues() const { return noteValues_; }
    uint16_t getFlags() const { return flags_; }
    void clearFlags(uint16_t bits) { flags_ &= uint16_t(~bits); }
    PMidiStepInput* getStepInput() const { return stepInput_; }
    PMidiSelectionChanger* getSelectionChanger() const { return selectionChanger_; }
    // The frame that "ScoreFrame init" named; none.
    ScoreFrame* getScoreFrame() const { return frame_; }
    void frameGone(ScoreFrame* frame);

    // The edit context of the current staff's part under the step position
    // (ScoreFrame::partAtTick); none without a frame.
    MEditContext* getStepContext() const;
    // The step input's client.
    MEditContext* getCurrentContext() override { return getStepContext(); }
    bool getStepPosition(TTime& time) override;
    // Only while step input is active.
    void setStepPosition(const TTime& time) override;
    // Step input on switches the selection changer off; the step-input switches of the
    // project follow.
    void stepInputActivated(bool on) override { showStepCursor(on); }
    void showStepCursor(bool on);
    // The step position in score ticks.
    int32_t stepTick() const;

    // The first activation restores the aids' stored states; the active aid takes the MIDI
    // input while the window is active.
    bool activate(bool active) override;
    bool handleMessage(FMessage* message) override;
    bool getContentTitle(CmStr& text) override;

    // The selection changer's key: the earliest selected note of the score takes its pitch
    // and/or velocity (by the project's filters) and the selection moves to the next note of
    // its part when it was the only one. False when no note changed.
    bool changeSelectedNote(const PMidiEvent& key);

private:
    int32_t answerAction(FMessage* message);
    void applyInputState(bool enabled, bool includeMoveInsert);

    MContext* first_ = nullptr;
    ScoreFrame* frame_ = nullptr; // not retained: the frame says when it goes
    UIntValue* page_ = nullptr;
    UIntValue* voice_ = nullptr;
    UValue* autoscroll_ = nullptr;
    PMidiNoteValue* pitch_ = nullptr;
    UIntValue* count_ = nullptr;
    UIntValue* lines_ = nullptr;
    TTimeValue* position_ = nullptr;
    TTimeValue* time_ = nullptr;
    MQuantizePresetValue* quantize_ = nullptr;
    PLengthSnapValue* insertLength_ = nullptr;
    ScNoteValues* noteValues_ = nullptr;
    PMidiStepInput* stepInput_ = nullptr;
    PMidiSelectionChanger* selectionChanger_ = nullptr;
    TTime stepPosition_;
    int16_t tool_ = 0;
    uint16_t flags_ = kStatesPending;
};

class ScoreEditController : public GEditUnitController {
    LUMETRA_DECLARE_CLASS(ScoreEditController, GEditUnitController)
public:
    static constexpr const char* kClassName = "ScoreEditController";
    // Scroll view flags of the two modes, and the pane's size mode.
    static constexpr int32_t kEditScrollFlags = 0x42;
    static constexpr int32_t kPageScrollFlags = 0x83;
    static constexpr uint32_t kFollowAllEdges = 0xF00;
    static constexpr uint32_t kFollowRightAndBottom = 0xC00;
    static constexpr uint32_t kFollowRight = 0x400;
    // The views beside the scroll bars: the corner between them, and the box above the
    // vertical bar that pops up the score view's menu.
    static constexpr const char* kCornerViewName = "ScoreCornerView";
    static constexpr const char* kMenuBoxName = "Score Menu Box";
    static constexpr const char* kPositionFieldName = "Score Position Field";
    static constexpr int32_t kMenuBoxHeight = 16;
    // The room of the position field left of the horizontal bar: 80 with feature bit 0x8.
    static int32_t positionFieldWidth();

    // The items (edit contexts of MIDI parts) are shared; the status values retained.
    ScoreEditController(const CmContainer& items, ScStatusValues* status);
    ScoreEditController(const ScoreEditController&) = delete;
    ~ScoreEditController() override;
    CmObject* clone() const override { return nullptr; }

    // The edit frame with the pane (the score view in its scroll view) for the rectangle.
    UView* createView(const URect& rect) override;
    UView* createFrame(const URect& rect);
    // The shown score's title ("Scores: track, start - end"); false before a score is shown.
    bool getTitle(CmStr& text) override;
    bool getContentTitle(CmStr& text) override;
    // The score menu's notices (the mode and the ruler) and the layer values this controller
    // owns (tags 1, 2 and 4 the shown layers, 8 the editor solo, 16 the feedback).
    void update(CmObject* sender, int32_t hint) override;
    enum LayerTag : int32_t { kLayer1 = 1, kLayer2 = 2, kLayer3 = 4, kEditorSoloTag = 8, kFeedbackTag = 16 };
    // The pane made anew in the status set's mode, on the parts the shown frame edits.
    void rebuildPane();
    // The tool bar made anew for the status set's layers; the pane follows its height.
    void rebuildToolbar();
    ScToolbar* getToolbar() const { return toolbar_; }
    // A tool chosen in the tool bar becomes the score's current tool.
    bool setTool(GTool* tool) override;
    // Performs a "Scores Statusbar" filter command: its bit of "Unvisible" toggled and the
    // score redrawn (made anew for the hidden notes); false for another name.
    bool performFilter(const char* name);
    // "Before Close" ends the editor solo; "Navigate" and "Nudge" move the selected notes,
    // "Set Insert Length" chooses the quantize or the insert length, "Score Meter Scale"
    // zooms the score.
    bool handleMessage(FMessage* message) override;
    // "Set Insert Length" with the name ("1" .. "128", "T", "."): the note value and kind
    // start from the MIDI setup's grid quantize; with an insert length other than 0 the name
    // goes to it. Then the first quantize preset of that value and kind is chosen (none
    // leaves the quantize). False when the setup's quantize is no grid.
    static bool setInsertLength(ScStatusValues& status, const char* name);
    void setEditorSolo(bool on);
    bool isSolo() const { return solo_; }

    const CmArray& getItems() const { return items_; }
    ScStatusValues* getStatusValues() const { return status_; }
    UScoreView* getScoreView() const { return view_; }
    UView* getPane() const { return pane_; }

private:
    void buildPane(const URect& rect, bool firstBuild);
    ScToolbar* makeToolbar(int32_t width);
    void menuNotice(int32_t hint);
    void layerValueChanged(UValue& value);
    // Whether the frame this controller built is still its frame; forgets the views when not.
    bool hasLiveFrame();

    CmArray items_;
    ScStatusValues* status_ = nullptr; // counted
    UView* editFrame_ = nullptr;       // the view tree owns the views
    UView* pane_ = nullptr;
    UScoreView* view_ = nullptr;
    ScToolbar* toolbar_ = nullptr;
    bool solo_ = false;
};

// Every action of the window's parts goes to the window's history.
class ScorePartFilter : public GActionFilter {
public:
    explicit ScorePartFilter(const CmContainer& parts);
    bool accept(GAction*) override { return true; }
    const CmArray& getParts() const { return parts_; }

private:
    CmArray parts_;
};

class MScoreEditorConstructor : public MEventEditorConstructor {
    LUMETRA_DECLARE_CLASS(MScoreEditorConstructor, MEventEditorConstructor)
public:
    static constexpr const char* kEditorName = "Open Scores";
    MScoreEditorConstructor() : MEventEditorConstructor("MMidiPartEvent", ScoreEditController::kClassName) {}
    CmObject* clone() const override { return new MScoreEditorConstructor(); }
    // Re-fronts the open score window of the same project (false), else opens a window on
    // the MIDI parts (true); false without one.
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;
    // The start-up hook "ScoreEditController": the editor after the key and list editors.
    static bool startup();
};

// The score frame of a score window (the first score view in its pane); none otherwise.
ScoreFrame* getScoreFrameOfWindow(UWindow* window);
// The project and the edited parts of a score window; none for other windows.
MRoot* getWindowRoot(UWindow* window);
const CmArray* getWindowParts(UWindow* window);
// Hands the message to the score frame of every score view of the desktop.
void broadcastToScoreFrames(FMessage* message);
void initScoreEditorModule();

} // namespace lumetra
