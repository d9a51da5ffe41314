#pragma once
// The Audio menu's commands that open windows for the selected audio events instead of
// changing the project: the processing history panels of their clips, and the fade-in and
// fade-out editors, and the fade lengths set from a range (their editors opened where they
// fit already).

#include <cstdint>
#include <vector>

namespace lumetra {

class GAction;
class MAudioEvent;
class MContext;
class MEditContextHolder;
class UWindow;

// "Open Process History": one history panel per clip of the selected audio events (those in
// selected parts too), attached to the view's window; an open one comes to front. True when
// there was an event (with checkOnly: when there is one), also when the clips made no panel.
bool openProcessHistory(MEditContextHolder& editor, GAction& action, bool checkOnly);

// "Open Fade Editors": a fade-in editor for the first selected event with a fade-in and a
// fade-out editor for the first with a fade-out, an open editor of the kind reused. A note
// when no event has a fade; two new editors are cascaded. False without a selected event.
bool openFadeEditors(MEditContextHolder& editor, GAction& action, bool checkOnly);

// The open editor of the kind (0 fade-in, 1 fade-out) among the given windows, switched to
// the event and brought to front: then none. Otherwise a new editor, attached to the parent
// when there is one and shown.
UWindow* openFadeEditor(MAudioEvent* event, MContext* context, int32_t kind, UWindow* parent,
                        const std::vector<UWindow*>& openEditors);

// "Adjust Fades to Range": the fade-in and fade-out lengths of the selected events set from
// the borders of the range selection, as one undoable action. A fade that has the length
// already gets its editor opened instead. False without a range, without an event in it, or
// when no length changes (with checkOnly: whether there is an event).
bool adjustFadesToRange(MEditContextHolder& editor, GAction& action, bool checkOnly);

// Fills the three commands' entries of the Audio menu's dispatcher (the layer's registration
// does).
void installAudioWindowOpeners();

} // namespace lumetra
