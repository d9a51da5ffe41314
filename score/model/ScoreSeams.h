#pragma once
// What the score model and the score window agree on: the update record, the action record
// that edit actions hand to elements, the display settings with their command sink, the
// editing hooks and the error of the score passes. The score window implements the abstract classes.

#include "score/model/El.h"
#include "score/model/ScoreTime.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class CmObject;
class FShared;
class HandleTracker;
class MCommand;
class Score;
class ScoreContext;
class TextEntryRequest;
class Voice;
class VoiceData;
using ScoreEditContext = ScoreContext;

// An element of a record that may not have been looked up yet: the three states are named
// instead of folding "not looked up" into an all-ones pointer.
class ScElementRef {
public:
    enum class State : uint8_t { NotLookedUp, None, Element };
    static ScElementRef notLookedUp() { return {}; }
    static ScElementRef none() { return ScElementRef(State::None, nullptr); }
    static ScElementRef of(El* element) { return element ? ScElementRef(State::Element, element) : none(); }
    ScElementRef() = default;
    State state() const { return state_; }
    bool lookedUp() const { return state_ != State::NotLookedUp; }
    El* get() const { return element_; }
    bool operator==(const ScElementRef&) const = default;

private:
    ScElementRef(State state, El* element) : state_(state), element_(element) {}
    State state_ = State::NotLookedUp;
    El* element_ = nullptr;
};

// The score update record: the staves (one bit per staff number), the changed tick range and
// what changed.
struct ScMask {
    enum : int16_t { kNone = 0, kSelection = 1, kFull = 2, kEventsChanged = 5, kStaffKinds = 6, kMoved = 9,
                     kDeleted = 12 };
    // The staff mask as a message carries it.
    static constexpr size_t kMaskBytes = 16;

    uint32_t staffMask[4] = {0, 0, 0, 0};
    int32_t from = kScoreNoTime;
    int32_t to = kScoreEmptyEnd;
    int16_t kind = kNone;
    Score* score = nullptr;
    int16_t value1 = 0;
    int16_t value2 = 0;
    ScElementRef element;
    // How the score window's update engine carries the record out: its pass flags, whether
    // the staves are built again, and the nesting of event extensions (0 no limit).
    uint16_t flags = 0;
    int16_t rebuild = 0;
    int16_t nesting = 0;

    void setStaff(int32_t number)
    {
        if (number >= 0 && number < 128)
            staffMask[number / 32] |= 1u << (number % 32);
    }
    bool hasStaff(int32_t number) const
    {
        return number >= 0 && number < 128 && (staffMask[number / 32] & (1u << (number % 32))) != 0;
    }
    void setAllStaves() { staffMask[0] = staffMask[1] = staffMask[2] = staffMask[3] = ~0u; }
    bool anyStaff() const { return (staffMask[0] | staffMask[1] | staffMask[2] | staffMask[3]) != 0; }
    bool hasRange() const { return from <= to; }
    // The mask into 16 bytes (word by word, least significant byte first) and back; a block
    // of any other size is refused and leaves the mask as it was.
    void maskToBytes(uint8_t out[kMaskBytes]) const;
    bool maskFromBytes(const void* bytes, size_t size);
};
// `into` spans both: the smaller start, the larger end, the staves of either; the kind of
// `other` when `into` has none.
void mergeUpdate(ScMask& into, const ScMask& other);

// The record that edit actions fill and hand to elements.
struct ScoreAction {
    int16_t code = 0;
    Score* score = nullptr;
    Voice* staff = nullptr;
    ScPoint mouse;
    int16_t modifiers = 0;
    int16_t hitIndex = 0;
    ScRect hitRect;
    ScRect staffHitRect;
    ScPoint staffPoint;
    int16_t pitchLine = 0;
    int32_t tick = 0;
    const void* symbol = nullptr;
    ScPoint moveDelta;
    int16_t lineDelta = 0;
    int16_t pitchDelta = 0;
    int32_t tickDelta = 0;
    uint8_t busy = 0;
    ScElementRef element;
    uint8_t firstCall = 1;

    // Deletes an element as an edit does: false when it is moving or refuses (its action 2
    // answers 0); otherwise it leaves the block of the chord it closes and is marked Deleted
    // and Hidden for the score's clean-up. With `redraw` a selected element is deselected.
    bool deleteElement(El* el, bool redraw);
};

// The exception of the score passes, thrown by value; the build's callers catch it.
struct ScoreError {
    // 0 a beat the note-value pass could not subdivide, 1 the accidental pass, 4 a staff line
    // without an element that ends it, 5 no synchronous group, 6 a bar's header elements, 999
    // no beat of the bar grid for a tick.
    enum : int16_t { kSubdivision = 0, kAccidentals = 1, kNoLineEnd = 4, kSyncGroup = 5, kBarHeader = 6, kNoBeat = 999 };
    int16_t code = 0;
};

// The program-wide score settings that a window keeps none of its own of, read through the
// readers that the settings library installs when it is registered (the model does not link
// it). Until then, and for a reader left out: 0, and an accidental mode of 2.
struct ScoreSettingsSource {
    uint32_t (*switches)() = nullptr;       // the score switches' "Flags"
    int16_t (*statusFlags)() = nullptr;     // the status set's "Unvisible"
    uint16_t (*beamFlags)() = nullptr;      // the beam settings' "Flags"
    uint16_t (*styleFlags)() = nullptr;     // the style settings' "Flags"
    int32_t (*setupOptions)() = nullptr;    // the score setup's options
    int8_t (*accidentalMode)() = nullptr;   // the accidental settings' "Mode"
    int16_t (*distance)(int32_t index) = nullptr; // the spacing settings' distance of the index
};
// The source must outlive every score (the settings library passes a static one); null
// removes it.
void setScoreSettingsSource(const ScoreSettingsSource* source);
uint32_t programScoreSwitches();
int16_t programStatusFlags();
uint16_t programBeamSetFlags();
uint16_t programStyleSwitches();
int32_t programScoreSetupOptions();
int8_t programAccidentalMode();
// The spacing settings' distances by index (0 for an index of none, and without a source).
int16_t programSpacingDistance(int32_t index);
// The indexes a score takes into its layout settings.
enum ScSpacingDistance : int32_t { kTieThickDistance = 14, kSlurThickDistance = 15, kSlurStartDistance = 30, kSlurMidDistance = 31 };

// The display settings of a score window and its command sink.
class ScoreFrameState {
public:
    // The view's flags word.
    enum : uint32_t {
        kPrinting = 0x0002,
        kStavesWithoutNotes = 0x0008,
        kDeferred = 0x1000,
        kPageMode = 0x2000,
        kSuspended = 0x4000,
        kSuspendedFull = 0x8000,
    };
    // The second flags word.
    // kDrumVoicesInMap: "Move to Voice" on a drum staff gives the voice to the drum sound.
    enum : uint32_t { kStaffChanged = 0x0004, kDrumVoicesInMap = 0x0008, kClosing = 0x0010 };
    // The view does not draw the score, and the selection's count tells no one.
    enum : uint32_t { kNotDrawn = 0x0002 };

    virtual ~ScoreFrameState() = default;

    // Performs an undoable command under a name; the sink owns it from here.
    virtual bool performCommand(MCommand* command, const char* name) = 0;
    // The commands performed since the last call become one undoable step.
    virtual void finishScoreEdit() = 0;
    // Hand a record to the score window (kinds 5, 9, 12 ...).
    virtual void postUpdate(const ScMask& update) = 0;
    // Rebuild what the record names (all of it with `rebuild`).
    virtual void applyUpdate(const ScMask& update, bool rebuild) = 0;
    // Rebuilds the staves the record names (every staff without one).
    virtual void rebuildScore(const ScMask* staves = nullptr) = 0;
    virtual void rebuildRange(const ScMask& update) = 0;
    // The window's picture: a rectangle in device pixels to redraw.
    virtual void invalidate(const ScRect& rect) = 0;
    virtual void setTitle(const std::string& title) = 0;
    // Whether the score view has a window (nothing updates without one).
    virtual bool hasWindow() const = 0;
    // The application's idle release queue: the object is released on the next idle pass.
    virtual void releaseLater(FShared* object) = 0;
    // Post "closeWindow" to the application's message target.
    virtual void postCloseWindow() = 0;
    // The window's two position controls: the scroll position and the shown range's start.
    enum : int16_t { kScrollPosition = 0, kRangePosition = 1 };
    virtual void setPositionControl(int16_t, int32_t) {}
    // Ends the click that an edit action ran in (its feedback, the mouse).
    virtual void finishClick() {}
    // Follows the held button with the tracker (see HandleTracker) from the press (device
    // pixels), drawing the score again for every point; false without a window's mouse.
    virtual bool trackHandle(HandleTracker&, const ScPoint&) { return false; }
    // The window's info line follows a change of the project's selection.
    virtual void updateInfoView(CmObject*) {}
    virtual int32_t snapToEditorGrid(int32_t tick) { return tick; }
    // The zoom of page mode as the window keeps it: device pixels per score unit.
    virtual void pageZoom(int16_t& num, int16_t& den) const
    {
        num = 1;
        den = 16;
    }
    // The editor's current tool (a tool id; 1 the spacer tool). The window answers its own;
    // without one the select tool (0) is current.
    enum : int16_t { kSelectTool = 0, kSpacerTool = 1 };
    virtual int16_t currentTool() const { return kSelectTool; }
    // The window's option to sound notes as they are clicked and dragged; off without one.
    virtual bool playsNotesWhileEditing() const { return false; }
    // The voice that input goes to (0 to 3, counted within a staff half).
    virtual int16_t activeVoice() const { return 0; }
    // The low half of the score switches' "Flags" word; bit 0x0080 makes the display start an
    // opening line.
    virtual uint16_t scoreSwitches() const { return uint16_t(scoreSwitchWord()); }
    enum : uint16_t { kSwitchOpenAtDisplayStart = 0x0080 };
    // The whole 32-bit word of the score switches (its high half holds the bar line before a
    // signature change and the layout's group starts). A window keeps no switches of its own:
    // the program's settings answer.
    virtual uint32_t scoreSwitchWord() const { return programScoreSwitches(); }
    // The rest of the window's settings answer from the program's, as the switches do.
    // The score status settings' flag word; bit 0x0800 lets marked notes into the score (the
    // settings' default leaves them out).
    virtual int16_t statusFlags() const { return programStatusFlags(); }
    enum : int16_t { kStatusShowsMarked = 0x0800 };
    // The beam settings' "Flags"; bit 0x0020 flattens tuplet brackets.
    virtual uint16_t beamSetFlags() const { return programBeamSetFlags(); }
    enum : uint16_t { kBeamSetFlatterBrackets = 0x0020 };
    // The accidental settings' "Mode" (2: an accidental holds to the end of its bar) and the
    // chord style switches (bit 0x0010 shows every written accidental).
    virtual int8_t accidentalMode() const { return programAccidentalMode(); }
    virtual uint16_t styleSwitches() const { return programStyleSwitches(); }
    enum : uint16_t { kStyleShowAllAccidentals = 0x0010 };
    // The score setup's options word; bit 0x0020 turns the half-step rule of pitch entry around
    // (on only with the control key).
    virtual int32_t scoreSetupOptions() const { return programScoreSetupOptions(); }
    enum : int32_t { kSetupHalfStepsWithControl = 0x0020 };
    // The window's voice buttons: bit k lights voice k (16 the lower staff of a split track).
    virtual void setVoiceButtons(uint16_t) {}
    // The window's in-place text editor opened on the request over the rectangle (the view's
    // pixels) in a mode of ScoreTextEntry.h; false without a window that edits text.
    virtual bool beginTextEdit(TextEntryRequest*, const ScRect&, uint8_t) { return false; }

    uint32_t viewFlags = 0;
    uint32_t flags2 = 0;
    // The edit bookkeeping: the selected elements that stand for no event (the selected
    // symbol search counts them), the objects being edited in place (not owned here) and
    // whether such an edit runs.
    int32_t selectedWithoutEvents = 0;
    std::vector<CmObject*> editedObjects;
    bool editing = false;
};
using ScoreDisplaySettings = ScoreFrameState;

// The score window's hooks into the score (edit state, caches).
class ScoreEditHelper {
public:
    virtual ~ScoreEditHelper() = default;
    virtual void invalidateScoreCaches() {}
    virtual void deleteExtraElements(Score&) {}
    // Runs the staff settings of a track (its main header) with the action; false while the
    // window has no staff settings to run.
    virtual bool runStaffSettings(Voice&, ScoreAction&) { return false; }
    // Pops up the menu of staff presets with its corner at the point (screen pixels) and
    // answers the chosen preset's settings with a reference for the caller, or null.
    virtual VoiceData* chooseStaffPreset(const ScPoint&) { return nullptr; }
    // Asks once whether notes that belong to no voice are to be corrected ("Correct") or left
    // ("Ignore"); without a window to ask in they are left.
    virtual bool confirmVoiceCorrection() { return false; }
    // Page layout's part of the window: mode -1 runs the "Auto Layout" dialog and answers the
    // bars chosen (0 when cancelled); 1 opens the progress display and, like 2, shows position
    // a of range end b; 4 closes it. Without a window nothing is shown.
    enum : int16_t { kAutoLayoutDialog = -1, kAutoLayoutOpenProgress = 1, kAutoLayoutProgress = 2,
                     kAutoLayoutCloseProgress = 4 };
    virtual int32_t autoLayoutHook(int16_t, int32_t, int32_t) { return 0; }
    // The codes of score errors a pass met where its caller took none (a layout run, a page
    // printed): the window tells them.
    virtual void reportScoreErrors(const std::vector<int16_t>&) {}
};

// The editor's edit state of one score: what an edit collected.
struct ScoreEditState {
    ScMask update;
    int16_t updateKind = 0;
    ScRect rect = ScRect::empty();
    bool inEdit = false;
    // The editor's edit switch.
    uint8_t editSwitch = 0;
};
inline void setEditSwitch(ScoreEditState* state, bool on)
{
    if (state)
        state->editSwitch = on ? 1 : 0;
}

} // namespace lumetra
