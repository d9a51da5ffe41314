#pragma once
// The edit operations of audio events: the Audio menu's functions, and the audio commands
// that other menus, editors and windows send, dispatched by category and name to their
// handlers; the step that gathers the audio events a command applies to; and the two
// preferences of the audio functions. One process-wide object, made on first request.

#include "model/MEditCandidateList.h"
#include "model/MEventOperations.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AiffRexData;
class GAction;
class MAudioEvent;
class MAudioPartEvent;
class MEditContextHolder;
class PAudioClip;
class PPool;
class UStringListValue;
class UValue;

// The (audio event, edit context) pairs a command works on, with the selected range when the
// selection is one (global project seconds).
class MAudioTargetList : public MEditCandidateList {
public:
    explicit MAudioTargetList(int16_t mode = kRetainContexts) : MEditCandidateList(mode) {}
    // The collected audio events with their contexts, in order.
    struct Target {
        MAudioEvent* event;
        MContext* context;
    };
    std::vector<Target> audioTargets() const;

    bool hasRange = false;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
};

class MAudioEventOperations : public MEventOperations {
public:
    // handleAction's answers.
    enum : int32_t { kPassOn = 0, kDone = 1, kRefused = -1, kPartMade = 2 };
    // The bits of collectAudioEventTargets' mode.
    enum : uint32_t {
        kSkipParts = 0x1,          // do not look into audio part events
        kEventSelectionOnly = 0x2, // only when the selection is an event selection
        kWholePart = 0x4,          // an empty selection in a part editor takes the part's events
    };

    // A command's handler: true when done (or, with checkOnly, enabled).
    using Handler = bool (*)(MEditContextHolder& editor, GAction& action, bool checkOnly);

    // The one object, made on first request and never released.
    static MAudioEventOperations& get();
    MAudioEventOperations() = default;

    // Fills the handler of a command of the table (category null for the nine commands
    // matched under any category); false for a command the table does not list. Commands
    // still without one answer -1.
    static bool installHandler(const char* category, const char* name, Handler handler);

    // The attribute that marks the events of a sliced REX loop (value 1): "Rex!" with the
    // first character in the lowest byte.
    static constexpr uint32_t kRexSliceAttribute = 0x21786552;

    // An audio event or audio part, or a clip (a region's clip) outside its pool's trash.
    virtual bool canAccept(CmObject* object);
    // The event made for a clip or region dropped at the position (global seconds): over
    // the clip in the context's project pool, a region's range and name, or a sliced part
    // for a REX loop dropped onto a track without a modifier key. None for anything else,
    // or for a clip with missing files or in the trash.
    virtual MEvent* createEventFor(const MContext& context, CmObject* object, double position);
    // Copies the events (the base's copy) and fixes the copies up: their clips taken into
    // the target root's pool when that is another, a crossfade between two copied events
    // joined to their copies (one whose partner is not copied is left out). Option 1 only
    // copies. False, with the copies released, when a copy or a clip's adoption fails.
    virtual bool afterCopy(MRoot* target, const CmContainer& source, CmContainer& copies, int32_t option);
    // An empty audio part named after the enclosing track's node (else "Audio"), in the
    // context's domain.
    virtual MAudioPartEvent* createEmptyPart(const MContext& context);
    // Carries out the command (or, with checkOnly, answers whether it is enabled): 1 enabled
    // or done, -1 disabled, failed or cancelled, 0 not an audio function (the caller offers
    // the command to its next receiver), 2 "Events to Part" done or enabled.
    virtual int32_t handleAction(MEditContextHolder& editor, GAction& action, bool checkOnly);
    // Puts the dropped clip on the event as one undoable "Replace Audio", on every event of
    // the old clip when the user answers "All". False when locked, refused or cancelled.
    virtual bool replaceClip(const MContext& context, MEvent* event, CmObject* object);
    // The time-stretch tool: collects into the macro what stretches the event (or every
    // audio event of the part) so that its start (fromStart) or end moves to the position
    // (global seconds), the audio keeping its pitch. False when there is nothing to stretch.
    virtual bool stretchToPosition(MEvent* event, const MContext& context, MMacroCommand* macro, double position,
                                   bool fromStart);

    // The base's entries, answered by the operations above.
    bool accepts(CmObject* object) override { return canAccept(object); }
    // An event itself is placed as the base places it.
    MEvent* placeEvent(const MContext* context, CmObject* object, double global) override;
    bool copyEvents(MRoot* root, const CmContainer& source, CmContainer& target, int32_t mode) override
    {
        return afterCopy(root, source, target, mode);
    }
    MEvent* createEvent(const MContext& context, int32_t variant) override;
    bool dropOnEvent(const MContext& context, MEvent* target, CmObject* dropped) override
    {
        return replaceClip(context, target, dropped);
    }
    bool sizeStretched(MEvent* event, const MContext& context, MMacroCommand* collector, double global,
                       bool fromEnd) override
    {
        return stretchToPosition(event, context, collector, global, !fromEnd);
    }
    // The editors' entry: the holder is the time view (an edit-context holder), the extra
    // object the action message, whose id tells a query from a perform.
    int32_t performAction(CmObject* contextHolder, GAction* action, CmObject* extra) override;

    // The audio events of the editor's selection with the contexts they lie in (see the mode
    // bits); with stopAtFirst it stops at the first. True when at least one was collected.
    static bool collectAudioEventTargets(MEditContextHolder& editor, MAudioTargetList& list, bool stopAtFirst,
                                         uint32_t mode);
};

// The handler of every "Process", "Process Plugin" and "Analyze" command and of the "Audio"
// names no other audio function claims: 0 when it is not one of its commands. The process
// commands install theirs at start-up; until then only the categories are told apart.
using ProcessSelectedAudio = int32_t (*)(MEditContextHolder& editor, GAction& action, bool checkOnly);
void setProcessSelectedAudio(ProcessSelectedAudio handler);
int32_t processSelectedAudio(MEditContextHolder& editor, GAction& action, bool checkOnly);
// The same commands over one clip's frames (the sample editor's): 1 enabled or the command
// put into the action, which the caller performs (an analysis has run); -1 refused; 0 not one
// of the three categories or no process of that name. Refused until the process commands
// install theirs.
using ProcessClipRange = int32_t (*)(PAudioClip* clip, GAction& action, int32_t start, int32_t length,
                                     bool checkOnly, bool noDialog);
void setProcessClipRange(ProcessClipRange handler);
int32_t processClipRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool checkOnly);

// The sliced part of a REX loop dropped at the position (global seconds): one event per
// slice (slices that share a tick make one), the part rounded to whole bars. None without
// slice data, or when no slice lies inside the clip.
MAudioPartEvent* sliceRexClip(const MContext& context, PAudioClip* clip, double position);

// The clip as an item of the pool: itself when the pool holds it, else the pool's equal
// item, else the clip added (a copy of it when another pool holds it). None without a pool
// or when the pool refuses it.
PAudioClip* adoptClip(PPool* pool, PAudioClip* clip);

// "Close Gaps": stretches each selected, unmuted audio event so that it ends where the next
// audio event of its node begins (the last one of a part at the part's end), as one
// undoable action. With checkOnly whether any event would change.
bool closeGaps(MEditContextHolder& editor, GAction& action, bool checkOnly);

// Where the overlap of a crossfaded pair has to lie for a crossfade of the length (global
// seconds): the old overlap's middle when both events can grow or shrink there, else toward
// the side with room; the length shrinks to the room there is. False when the pair cannot
// overlap at all.
bool placeCrossfade(MAudioEvent* first, MAudioEvent* second, const MContext& context, double& length,
                    double& firstEnd, double& secondStart);
// The crossfades among the targets whose pairs an edit takes: in a chain, a middle event's
// own crossfade only when its partner is a target too.
void chooseCrossfades(const MAudioTargetList& targets, MAudioTargetList& chosen);
// "Apply Crossfade Length": the overlap of each chosen crossfade pair (only the action's
// "Event" when that is not selected) resized to the action's "Length" (at least 50 frames),
// which then reports the length that fits every pair. Into the macro when one is given (then
// false); otherwise one undoable action, true when anything changed.
bool applyCrossfadeLength(MEditContextHolder& editor, GAction& action, bool checkOnly, MMacroCommand* macro);
bool applyCrossfadeLengthCommand(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "Apply Fade Curve" (variant 0: the action's "Curve", a fade-out one when "Fade Out" is
// nonzero) and "Apply Crossfade Curves" (variant 1: "Left Curve" and "Right Curve", and the
// length first when the action has a "Length"): the curve copied to the sending "Event" and
// to the other selected, unlocked events with that kind of fade (only to the sender when it
// is not selected), each copy in the frame of the curve it replaces; one undoable action.
// False when nothing changes or an attribute is missing.
bool applyFadeCurve(MEditContextHolder& editor, GAction& action, bool checkOnly, int32_t variant);
bool applyFadeCurveCommand(MEditContextHolder& editor, GAction& action, bool checkOnly);
bool applyCrossfadeCurvesCommand(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "Remove Fades": the fade-ins, fade-outs and crossfades of the selected audio events (those
// touching the range of a range selection) removed as one undoable action. With checkOnly
// whether anything would be removed; otherwise true, also when nothing was.
bool removeFades(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "Freeze Edits": with checkOnly whether a directly selected audio event has a clip with a
// processing history; otherwise flattens those clips. False when refused or cancelled.
bool freezeEdits(MEditContextHolder& editor, GAction& action, bool checkOnly);

// The slice points of the clip's loop from its active hitpoints: frames (the loop's start
// first when the first hit lies past it, its end last unless the last hit lies just before
// it) and, for each but a closing loop end, ticks at the loop's tempo (480 a quarter). False
// without a loop tempo, with an empty loop or one past 32-bit frames, or without active
// hitpoints; with checkOnly it answers before filling the lists.
bool collectSlicePoints(PAudioClip* clip, bool checkOnly, std::vector<int32_t>& frames, std::vector<double>& ticks);
// "Create Audio Slices": the slice data of the sample editor's clip, or of the clips of the
// selected events and parts, stored in each clip, and every placed event of those clips
// replaced by a sliced part (the slice events of existing sliced parts made anew) as one
// undoable action. False when no clip can be sliced.
bool createAudioSlices(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "Create Groove Quantize": the sample editor clip's slice ticks as a quantize pattern
// appended to the quantize presets as "<clip> Sliced". Not undoable.
bool createGrooveQuantize(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "Quantize Audio": not offered, always false.
bool quantizeAudio(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "Divide Audio Events": the selected audio events (every placed event of the sample editor's
// clip) split at their clips' active hitpoints that lie strictly inside them, as one
// undoable action; false, changing nothing, when a target's clip has no active hitpoint.
bool divideAudioEvents(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "Events to Part": the selected audio events of a track view's track gathered into a new
// audio part (copies on lanes, or one event per region marked 0x4 of a single event's clip)
// that takes their place and their virtual group. The commands are attached to the action
// for the caller to perform (answered as 2). False for a view that is no track view, a
// locked track, events of two groups, or a copy that fails.
bool eventsToPart(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "Dissolve Part": every selected audio part replaced by copies of the audio events it
// shows, cut at its borders, lanes turned into stacking order, as one undoable action.
bool dissolvePart(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "To Origin": the selected audio events moved so that their content begins at their clip's
// origin time less the project's start time (a day later when that is negative).
// "Quantize" of audio events: their snap points onto the MIDI setup's quantize. Both one
// undoable action; false when nothing moves.
bool moveEventsToOrigin(MEditContextHolder& editor, GAction& action, bool checkOnly);
bool quantizeAudioEvents(MEditContextHolder& editor, GAction& action, bool checkOnly);
// "Sync Point To Cursor": the snap point of each selected audio event under the transport's
// position (borders included) set to it, as one undoable action; true also when none
// changes, disabled when no selected event lies under the cursor.
bool syncPointToCursor(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "On Processing Shared Clips": 0 "Open Options Dialog", 1 "Assume New Versions", 2 "Assume
// Skipping". Reads 0 and ignores a change while the preference has not been made.
int32_t getSharedClipsMode();
void setSharedClipsMode(int32_t mode);
// The values behind the two preferences; none until the start-up hook made them.
UStringListValue* sharedClipsModeValue();
UValue* drumModeForCloseGapsValue();

// Makes these the operations that audio events and audio tracks hand out (the layer's
// registration does).
void installAudioEventOperations();
// Makes the audio part events' operations these, taking what can be dropped onto an audio
// part: a clip, exactly a region clip, or an audio event.
void installAudioPartOperations();

// The start-up hook "MAudioEditMethods": the preferences of the audio functions, when a
// preference manager exists. Always true.
bool initAudioEditMethods();
// Tests: the values and the handler seam back to none.
void resetAudioFunctionsForTesting();

// low when value < low, else the smaller of high and value (low wins when the two cross).
constexpr int32_t clampToRange(int32_t low, int32_t high, int32_t value)
{
    return value < low ? low : (high < value ? high : value);
}

// While the audio functions run an offline process, the process dialog's "Create New
// Version" box is bound to a flag of theirs through the framework's process-wide pointer;
// the scope clears that pointer on every way out, an exception included, so that no later
// dialog writes through a flag that is gone.
class NewVersionFlagScope {
public:
    NewVersionFlagScope() = default;
    ~NewVersionFlagScope();
    NewVersionFlagScope(const NewVersionFlagScope&) = delete;
    NewVersionFlagScope& operator=(const NewVersionFlagScope&) = delete;
    void hand(bool* flag);
    bool wasHanded() const { return handed_; }

private:
    bool handed_ = false;
};

} // namespace lumetra
