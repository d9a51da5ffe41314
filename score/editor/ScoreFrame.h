#pragma once
// The hub of one score view: it holds the shown score of the edited parts, answers the score
// model's questions of the window (its display settings, its command sink, its redraws) and
// rebuilds the score when an edited part changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CmArray.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "foundation/object/FShared.h"
#include "score/editor/ScoreFrameUpdates.h"
#include "score/editor/ScoreNotePreview.h"
#include "score/editor/ScoreStepCursor.h"
#include "score/editor/ScoreUpdateEngine.h"
#include "score/model/ScoreSeams.h"

namespace lumetra {

class FMessage;
class MCommand;
class MContext;
class MEditContext;
class MLayout;
class MMacroCommand;
class UIntValue;
class UMenu;
class MRoot;
class Score;
class ScoreContext;
class ScoreTextEditSession;
class TextEntryRequest;
struct ScFontRecord;
class UScoreView;
class UPoint;
class UDrawDevice;
class UDrawPort;
class UScrollBar;
class TTime;
class Voice;

class ScoreFrame : public FShared, public ScoreFrameState, public ScoreEditHelper {
    LUMETRA_DECLARE_CLASS(ScoreFrame, FShared)
public:
    // "Hide Unused" of edit mode: staves without notes are left out.
    static constexpr uint32_t kHideUnused = 0x0100;
    // The edited items are edit contexts of MIDI parts (retained); the view is not owned.
    ScoreFrame(const CmContainer& items, UScoreView* view);
    ScoreFrame(const ScoreFrame&) = delete;
    ScoreFrame& operator=(const ScoreFrame&) = delete;
    ~ScoreFrame() override;
    CmObject* clone() const override { return nullptr; }

    Score* getScore() const { return score_; }
    // The scores this frame has made: a score made anew may take the old one's freed address,
    // so only this tells a new score from the one it replaced.
    int32_t scoresMade() const { return scoresMade_; }
    UScoreView* getView() const { return view_; }
    // The project of the first edited part; none without parts.
    MRoot* currentRoot() const;
    // The transport's displayed position in the project's musical time (ticks), and that
    // rounded to whole ticks: the lowest 32-bit integer when it is no number, held to 32 bits.
    double getTransportPosition() const;
    int32_t getTransportTicks() const { return ticksToInt32(getTransportPosition()); }
    static int32_t ticksToInt32(double ticks);
    // The score's tick under a point of the view (device pixels): the visible staff under it
    // (set in `staff`), its tick held inside that staff's range; none (kScoreNoTime) off the
    // staves.
    int32_t tickAtPoint(const UPoint& where, Voice*& staff) const;
    // The view's shared draw port: made on the first lock, retained by each further one;
    // the unlock of the last holder destroys it. None without a view.
    UDrawPort* lockDrawPort();
    void unlockDrawPort();
    UDrawPort* drawPort() const { return drawPort_; }
    // The shown page-mode score on the printer: the pages the print dialog asks for (the
    // count offered up to 9999), the frame marked printing meanwhile. The pages printed; -1
    // without a page-mode score, when the dialog was cancelled or the job failed (its alert
    // says why).
    int32_t print();
    // The first scroll bar of that orientation among the views of the view's window; none
    // outside a window.
    UScrollBar* getVerticalScrollBar() const;
    UScrollBar* getHorizontalScrollBar() const;
    // The transport goes to the score's tick under the mouse; false off the staves (the
    // transport stays).
    bool locateToMouse();
    // A tick of the project's musical time as a time (seconds without a project); the
    // transport located there.
    TTime timeOfTick(int32_t tick) const;
    bool locateToTick(int32_t tick) const;
    // The edited parts' contexts, in the order they were given.
    const CmArray& getParts() const { return parts_; }
    // The same as edit contexts, for the window layouts.
    const std::vector<MEditContext*>& getEditContexts() const { return editContexts_; }
    // The same again as the holder the event selection, the clipboard's copy and paste walk.
    MEditContextHolder& getEditHolder() { return holder_; }
    // The holder as the object the parts' event operations (the MIDI functions) are handed.
    CmObject& editHolderObject() { return holder_; }
    // The current staff's part that holds the tick (the last of its track that starts at or
    // before it and ends after it); none without a current staff or such a part.
    MEditContext* partAtTick(int32_t tick) const;
    // A second open on parts of the same project keeps the parts this frame shows.
    void setParts(const CmContainer&) {}
    // The view goes away: nothing is drawn or rebuilt from here on.
    void detach();
    bool isDetached() const { return view_ == nullptr; }

    // Makes the score anew from the parts and places it (staves one below the other, each
    // element at its time); the view is redrawn.
    void rebuild();
    // A rebuild asked for since the last idle pass (the update engine's whole rebuild waits
    // for it too).
    // The score is made anew on the next idle pass (the request may come from inside it).
    void rebuildWhenIdle() { updates_.rebuildAll(nullptr, 0); }
    // The layout whose changes the frame hears (retained; none stops hearing).
    void watchLayout(MLayout* layout);
    bool rebuildPending() const { return rebuildPending_; }
    // The score asked to be made anew (from inside itself, so it waits); until then the range
    // it changed stands spaced to its line's old widths. False while an update pass runs.
    bool wholeRebuildWaiting() const { return rebuildPending_ && forceRebuild_ && updateDepth_ == 0; }
    void runPendingRebuild();

    // The parts' changes, and the page value's.
    void update(CmObject* sender, int32_t hint) override;

    // The status values' page value (from 1): the frame becomes its owner and follows it;
    // its range is the laid-out pages. None detaches.
    void setPageValue(UIntValue* page);
    // The status values' voice value (0..8): the frame becomes its owner; a change is the
    // status set's voice, and with the command key held the selected notes move to it.
    void setVoiceValue(UIntValue* voice);
    static constexpr uint32_t kCommandModifier = 0x4;
    // Shows the page (from 0) alone in the view; 0 when it is the shown page already or
    // there is no such page, 1 when the page was shown.
    int32_t goToPage(int32_t page);
    int32_t getShownPage() const { return shownPage_; }
    // The score was built or laid out again: the view takes its size, the page value its
    // pages and the score's page.
    void afterRebuild();
    // The selection counted for the status display and the font panels: the selected elements
    // and notes of the shown score, and the one selected element when exactly one is (none
    // otherwise). Redone after every update pass, a rebuild and the frame's own selection steps.
    void selectionChanged();
    int16_t selectedObjects() const { return selectedObjects_; }
    int16_t selectedNotes() const { return selectedNotes_; }
    El* statusObject() const { return statusObject_; }
    // The font of the status element: the record first takes the default score font; bar
    // numbers, staff names, tuplets, rehearsal marks, endings and markers answer their text
    // kind's font of the global text set, a graphic symbol the score font (index 6) at its
    // record's size, a text its own font. False without a status element or for another kind
    // (the record keeping the default). `ownFont` is never set: no text element tells one yet.
    bool describeSelection(ScFontRecord& record, bool& ownFont) const;
    // A score error the score's passes raised: an alert "Score Error N" with its code, the
    // gesture's collected commands and the edit state dropped, and the window's close asked
    // for (postCloseWindow) once; a window closing already shows no second alert.
    void reportScoreError(const ScoreError& error);
    // The first code of a build's errors told so (a negative code is none).
    void reportFirstError(const std::vector<int16_t>& codes);
    void reportScoreErrors(const std::vector<int16_t>& codes) override { reportFirstError(codes); }

    // The display filters changed: the score is made anew (the builder keeps hidden notes
    // by one of them) and redrawn.
    void filtersChanged();

    // The edit commands of one gesture. While the frame defers execution (bit 0x1 of the
    // word) a command waits, unexecuted, for the commit; otherwise it runs at once and, when
    // it changed the project (its flag 0x2), waits, performed, for the commit. Answers false
    // and does nothing without a command.
    enum : int16_t { kDeferExecution = 0x1 };
    bool addCommand(MCommand* command, const char* description);
    // The performed commands become one undo step, then the waiting ones are performed as
    // one; then a pending relayout makes the score anew. True when commands had been
    // performed.
    bool commitCommands();
    void discardCommands();
    void setDeferExecution(int16_t word) { deferExecution_ = word; }
    int16_t getDeferExecution() const { return deferExecution_; }
    bool hasPendingCommands() const { return performed_ || unexecuted_; }

    // The grid quantize of the MIDI setup in ticks (480 a quarter).
    static int32_t getQuantizeTicks();
    // The position (ticks) on the grid, never past the end of the bar that holds it; a grid
    // of 0 ticks or less leaves it as it is.
    int32_t snapPosition(int32_t position) const;
    static int32_t snapToGrid(int32_t position, int32_t barStart, int32_t numerator, int32_t denominator,
                              int32_t grid);
    // The page mode's zoom in percent as the context menu checks it.
    static int32_t zoomPercent(int16_t numerator, int16_t denominator);
    // The items of the view's context menu (commands of "Score Meter Scale"), each checked
    // as the current state says.
    void buildContextMenu(UMenu& menu) const;
    // Performs one of those items other than the ruler's (the zoom steps, the fits and
    // "Hide Unused"): the score is made anew at the new scale. False for another name, and
    // for a page-mode item in edit mode or the other way round.
    bool performViewCommand(const char* name);
    // The page zoom an item's percent gives: P / 1920 kept over a multiple of 16, so that
    // zoomPercent answers P again.
    static void zoomForPercent(int32_t percent, int16_t& numerator, int16_t& denominator);
    // The scale of edit mode is 1 / this (4 for 100%).
    int16_t getEditZoomDenominator() const { return editZoomDen_; }
    void pageZoom(int16_t& num, int16_t& den) const override
    {
        num = pageZoomNum_;
        den = pageZoomDen_;
    }

    // The score's tools: each tool class, the key command that selects it and the code the
    // status set's "Tool" and the score's click handling name it by.
    struct ToolRow {
        const char* className;
        const char* command;
        int16_t code;
    };
    static constexpr int32_t kToolRows = 13;
    // The probe the context menu's press runs as; no key or button chooses it.
    static constexpr int16_t kProbeTool = 17;
    static const ToolRow* toolRows();
    static const ToolRow* toolRowByCode(int16_t code);
    static const ToolRow* toolRowByCommand(const char* command);
    // The row of the tool class of exactly this name ("PNoteTool"); none.
    static const ToolRow* toolRowByClass(const char* className);
    static const ToolRow* toolRowOf(const CmObject* tool);
    // "Tool ?" rows are chosen by the icon bar or a click only, never by a key command.
    static bool hasKeyCommand(const ToolRow& row);
    // The row a key command names, by command or class name; none for a "Tool ?" row.
    static const ToolRow* toolRowByKeyCommand(const char* name);
    // This frame's tool: its window's when it was made (a frame made anew for a mode keeps the
    // window's tool), else the last one the program chose.
    int16_t currentTool() const override { return tool_; }
    // The row's code becomes the current tool, of this frame and its window, and the status
    // set's "Tool" that a new window starts with; with the window's tool group the window's
    // viewer gets a tool of the row's class, unless the group shows one already. A code no
    // row has changes nothing.
    void setTool(int16_t code);
    // The tool by its command ("Tool 4") or its class name ("PNoteTool"): it becomes the current
    // tool, and the viewer's with a tool group in the window; false for a name no tool has,
    // which leaves the tool.
    bool setToolByName(const char* name);
    // The viewer's tool changed: with a tool group in the window its row's code becomes the
    // current tool.
    void toolChanged(const CmObject* tool);
    // The press at the point runs as the probe tool's (code 17), which marks an element it
    // hits for the context menu; the current tool is the one before afterwards. True when
    // something there was hit.
    bool probeClick(const UPoint& where);

    // Moves every selected note by the ticks and pitch steps as one undo step, never before
    // its part's start nor out of the keys; false when nothing moved.
    bool moveSelection(int32_t ticks, int32_t steps, const char* description = "Move Event");

    // "Navigate" "Right"/"Left": the note after (or before) the selected one of the current
    // staff (the current staff's note at the cursor without one) becomes selected, alone
    // unless `extend`; at a line's end the same track's staff of the next (or previous) line
    // goes on. Its staff becomes current. False when there is no such note.
    bool selectNext(bool forward, bool extend);
    // "Navigate" "Down"/"Up": the note after (or before) the current one becomes the
    // selection, as selectNext steps, and is scrolled into view. False when there is none.
    bool stepCurrent(int32_t direction);

    // The step input's cursor at a tick of the shown score: drawn, or taken away when it is
    // drawn there already; `showStepCursor` sets it whatever it was. The view redraws its place.
    void drawStepCursor(int32_t tick);
    void showStepCursor(int32_t tick, bool on);
    const ScoreStepCursor& stepCursor() const { return stepCursor_; }

    // The length in ticks of the note value to insert (the icon bar's, which follows the insert
    // length and the quantize); the insert length without status values.
    int32_t getNoteValue(int32_t position) const;
    // The note tool's ghost at the pitch on the staff at the tick, asked for by the mouse at
    // `mouse` (view pixels) while the staff numbered `keptStaff` (-1: the one under the mouse)
    // holds it: made on first use; moved, and the pitch display and (unless step input is on)
    // the position display set, only when its staff, tick, pitch or the command key changed.
    // False for a pitch outside 0..127 (the ghost stays as it was).
    bool showNotePreview(Voice& staff, int32_t tick, int32_t pitch, const UPoint& mouse, int32_t keptStaff = -1);
    // The ghost goes: the view is drawn again where it stood.
    void endNotePreview();
    ScoreNotePreview* notePreview() const { return preview_.get(); }
    void drawNotePreview(UDrawDevice& device, const URect& update);
    // The view's idle pass: a ghost outlives neither the note tool nor the view's window.
    void idle();

    // The update engine over the shown score: the score model's update requests go through
    // it, and the view's idle step flushes what a command left pending.
    ScoreUpdateEngine& updateEngine() { return engine_; }
    bool updatePending() const { return updatePending_; }
    void flushPendingUpdate();

    // Another editor changed the selection of events this frame shows (its "Selection
    // Changed", whose model holds the edit contexts it shows): the notes take their events'
    // selection and only the changed ones are redrawn. A change this frame's view made, or one
    // of other parts, is ignored; false then.
    bool followSelection(const CmObject* initiator, const CmContainer* model);

    // The in-place text edit: a field over the view at the rectangle (the view's pixels, grown
    // by 2 on every side; an empty text's rectangle is the line its baseline starts) in the
    // request's font, reaching at least to the width of eight "W" and at most to the view's
    // right edge, which takes the focus. A running edit is dropped first. False without a view
    // in a window.
    bool beginTextEdit(TextEntryRequest* request, const ScRect& rect, uint8_t mode) override;
    ScoreTextEditSession* textEditSession() const { return textEdit_; }
    // The session ended: the frame forgets it, the deferred release takes it.
    void textEditEnded(ScoreTextEditSession* session);
    // Ends a running edit: as Return would with `commit`, else dropped unheard.
    void endTextEdit(bool commit);

    // The score model's side of the window.
    bool performCommand(MCommand* command, const char* name) override;
    void finishScoreEdit() override;
    void postUpdate(const ScMask& update) override;
    void applyUpdate(const ScMask& update, bool rebuild) override;
    void rebuildScore(const ScMask* staves = nullptr) override;
    void rebuildRange(const ScMask& update) override;
    void invalidate(const ScRect& rect) override;
    // The score window's title: set at once when the view is in its window; a window the
    // view joins later takes it from the edit controller's title.
    void setTitle(const std::string& title) override;
    bool hasWindow() const override;
    void releaseLater(FShared* object) override;
    // The view's window closes on the next idle pass (none outside a window).
    void postCloseWindow() override;
    // The staff settings dialog of the track, through its registered opener
    // (ScoreStaffSettingsOpener.h); false without one.
    bool runStaffSettings(Voice& main, ScoreAction& action) override;
    // The caution alert that offers to give notes of no voice the first voice's channel.
    bool confirmVoiceCorrection() override;
    // The score's grid snap for the marks that snap their ticks: the MIDI setup's grid.
    int32_t snapToEditorGrid(int32_t tick) override { return snapPosition(tick); }
    // A handle of an element follows the mouse in the view (ScoreHandleTracking.cpp).
    bool trackHandle(HandleTracker& tracker, const ScPoint& press) override;
    // Page layout's dialog and progress display.
    int32_t autoLayoutHook(int16_t mode, int32_t a, int32_t b) override;
    // The accidental settings' "Mode".
    int8_t accidentalMode() const override;
    // The score switches are the model's default: the program's "Flags".
    // The window's "Feedback" switch: the status set's "Layer" bit 16.
    static constexpr int8_t kFeedbackLayerBit = 16;
    bool playsNotesWhileEditing() const override;

    // The window's commands: menu and key actions (2000 perform, 2001 query, the action as
    // "Action") and the named notices of the score and the transport. The answer goes into
    // the message; true when handled (or, for a query, enabled).
    bool handleMessage(FMessage* message) override;

private:
    // The code becomes this frame's and its window's tool, and the last one chosen.
    void takeTool(int16_t code);
    friend class ScoreFrameUpdates;
    // A pass over the shown score; the parts' echo of it makes no second rebuild.
    template <typename Pass> void runUpdate(Pass pass);
    void releaseScore();
    void requestRebuild();
    // An edited part's events changed in place (none added or removed): the range they were
    // and are shown in goes to the update engine. False when the score is to be made anew.
    bool postPartChange(MContext& part);
    int32_t eventCount() const;
    // What the score is made of: the parts' events' places, lengths and keys. A build marks
    // the events' score flags, which the parts announce as changes; only a change of this
    // makes the score anew.
    uint64_t partsSignature() const;

    // The frame owns and hears the value (the one it held goes); false when it is the same.
    bool holdValue(UIntValue*& slot, UIntValue* value);
    // The score's staves were made or placed anew: a ghost is placed again where the mouse
    // asked for it (its staff may be gone).
    void replaceNotePreview();
    void voiceChosen();
    void invalidateView(const URect& rect);
    UScrollBar* scrollBarOf(int16_t orientation) const;

    CmArray parts_;
    std::vector<MEditContext*> editContexts_; // parts_ holds them
    // An object too, as the event operations take the editor that hands them an action.
    class EditHolder : public CmObject, public MEditContextHolder {};
    EditHolder holder_;
    UScoreView* view_ = nullptr; // not owned
    UIntValue* page_ = nullptr;  // counted
    UIntValue* voice_ = nullptr; // counted
    int32_t shownPage_ = 0;
    int16_t deferExecution_ = 0;
    MMacroCommand* performed_ = nullptr;
    MMacroCommand* unexecuted_ = nullptr;
    std::string description_;
    ScoreContext* context_ = nullptr;
    Score* score_ = nullptr;
    int32_t scoresMade_ = 0;
    bool rebuildPending_ = false;
    uint64_t signature_ = 0;
    int16_t editZoomDen_ = 4;
    int16_t pageZoomNum_ = 1;
    int16_t pageZoomDen_ = 16;
    int16_t tool_ = 0;
    bool detached_ = false;
    // The parts' events when the score was made.
    int32_t eventCount_ = 0;
    // The next pending rebuild makes the score anew even if the parts read the same.
    bool forceRebuild_ = false;
    bool updatePending_ = false;
    ScoreStepCursor stepCursor_;
    std::unique_ptr<ScoreNotePreview> preview_;
    // What the ghost was last asked for: the mouse, the staff number held and the command key.
    UPoint previewMouse_;
    int32_t previewKeptStaff_ = -1;
    bool previewCommand_ = false;
    bool previewWanted_ = false;
    int32_t updateDepth_ = 0;
    int16_t selectedObjects_ = 0;
    int16_t selectedNotes_ = 0;
    El* statusObject_ = nullptr; // an element of score_
    UDrawPort* drawPort_ = nullptr; // its holders' references
    ScoreTextEditSession* textEdit_ = nullptr; // owned
    MLayout* watchedLayout_ = nullptr;
    ScoreFrameUpdates updates_{*this};
    ScoreUpdateEngine engine_{updates_};
};

} // namespace lumetra
