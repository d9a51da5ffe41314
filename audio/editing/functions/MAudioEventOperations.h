#pragma once
// The edit operations of audio events: the Audio menu's functions, and the audio commands
// that other menus, editors and windows send, dispatched by category and name to their
// handlers; the step that gathers the audio events a command applies to; and the two
// preferences of the audio functions. One process-wide object, made on first request.

#include "model/MEditCandidateList.h"
#include "model/MEventOperations.h"

#include <cstdint>

namespace lumetra {

class GAction;
class MEditContextHolder;
class UStringListValue;
class UValue;

// The (audio event, edit context) pairs a command works on, with the selected range when the
// selection is one (global project seconds).
class MAudioTargetList : public MEditCandidateList {
public:
    explicit MAudioTargetList(int16_t mode = kRetainContexts) : MEditCandidateList(mode) {}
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

    // Carries out the command (or, with checkOnly, answers whether it is enabled): 1 enabled
    // or done, -1 disabled, failed or cancelled, 0 not an audio function (the caller offers
    // the command to its next receiver), 2 "Events to Part" done or enabled.
    virtual int32_t handleAction(MEditContextHolder& editor, GAction& action, bool checkOnly);
    // Copies as the base does; a crossfade between two of the copied events joins their
    // copies, one whose partner is not copied is left out.
    bool copyEvents(MRoot* root, const CmContainer& source, CmContainer& target, int32_t mode) override;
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

// "Freeze Edits": with checkOnly whether a directly selected audio event has a clip with a
// processing history; otherwise flattens those clips. False when refused or cancelled.
bool freezeEdits(MEditContextHolder& editor, GAction& action, bool checkOnly);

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

} // namespace lumetra
