#pragma once
// The Audio menu's "Process", "Process Plugin" and "Analyze" commands: over the selected
// audio events (limited to a selected range), and over clips and regions of the pool. A
// process or plug-in process becomes one undoable action of one process command per
// processed clip range; an analysis changes nothing and is not recorded. One dialog, shown
// for the first target, configures the process for every target.

#include <cstdint>

namespace lumetra {

class GAction;
class MEditContextHolder;
class PAudioClip;

class MAudioProcessCommands {
public:
    // The kinds of command, from the action's category.
    enum : int32_t { kNone = 0, kProcess = 2, kPlugIn = 3, kAnalysis = 4 };

    // 0 when the category is none of the three (or nothing was done), 1 enabled or done, -1
    // disabled, refused, failed or cancelled. The dispatcher's handler for these
    // categories and for the "Audio" names no other audio function claims.
    static int32_t processSelectedAudio(MEditContextHolder& editor, GAction& action, bool checkOnly);

    // One clip range of the pool: 1 enabled, the command put into the action (which the
    // caller performs) or the analysis run; -1 disabled, refused, cancelled or failed; 0 a
    // category none of the three, or no process of that name. noDialog for every range
    // after the first.
    static int32_t processClipRange(PAudioClip* clip, GAction& action, int32_t start, int32_t length, bool checkOnly,
                                    bool noDialog);

    // All files present and the audio there, and no accessor open on it.
    static bool isProcessable(PAudioClip* clip);
    static int32_t kindOf(const GAction& action);
};

// Installs processSelectedAudio as the dispatcher's handler and processClipRange as the one
// clip editors call (the layer's registration does).
void installAudioProcessCommands();

} // namespace lumetra
