/*
 * Carries out menu commands on the selected audio events: opening process history panels, opening
 * fade editors, and fitting fade lengths to a range selection. The handlers here share one path:
 * they ask the editor for its view, collect the target events, and return early when checkOnly is
 * set, so a check opens and changes nothing. Both fade commands go through openFadeEditor, which
 * prefers an editor that is already open. Range fitting gathers its length changes in one
 * transaction and commits them together. The crossfade and bounce handlers are only installed
 * here.
 */
#include "audio/editing/openers/MAudioWindowOpeners.h"

#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFadeCommands.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/openers/MAudioBounce.h"
#include "audio/editing/openers/MAudioCrossfade.h"
#include "audio/fades/editors/PFadeEditor.h"
#include "editors/eventframework/MEditContextHolder.h"
#include "editors/timeview/PRangeSelection.h"
#include "foundation/text/UTranslator.h"
#include "framework/editors/GViewer.h"
#include "model/MContext.h"
#include "model/MEditTransaction.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "ui/windows/UAlert.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <algorithm>
#include <utility>

namespace lumetra {

bool openProcessHistory(MEditContextHolder& editor, GAction&, bool checkOnly)
{
    GViewer* view = editor.getView();
    if (!view)
        return false;
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, checkOnly, 0))
        return false;
    if (checkOnly)
        return true;
    UWindow* parent = view->getWindow();
    std::vector<PAudioClip*> met;
    // Runs from the last target to the first, so the panels met last belong to the front of the
    // selection. With events on clips A, B, A the order is A, then B, because the first event's
    // clip was already met through the third.
    for (int32_t i = targets.getCount() - 1; i >= 0; --i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        PAudioClip* clip = event ? event->getClip() : nullptr;
        // Several events can play the same clip, and the history belongs to the clip, so each clip
        // is handled once. Targets that are not audio events, or have no clip, are passed over.
        if (!clip || std::find(met.begin(), met.end(), clip) != met.end())
            continue;
        met.push_back(clip);
        // The clip brings an open panel of its own to front, or makes one.
        if (auto* panel = dynamic_cast<UWindow*>(clip->createWindow(2)); panel && parent)
            parent->attachWindow(panel);
    }
    return true;
}

// The result tells a new editor from a reused one: null means an open editor took the event.
// Callers rely on this to cascade or remember just the editors they caused to be made.
UWindow* openFadeEditor(MAudioEvent* event, MContext* context, int32_t kind, UWindow* parent,
                        const std::vector<UWindow*>& openEditors)
{
    for (UWindow* window : openEditors) {
        auto* open = dynamic_cast<PFadeEditor*>(window);
        if (!open || open->getKind() != kind)
            continue;
        // Without an event, the reused editor keeps the one it shows. An editor already on this
        // event is not set again.
        if (event && open->getEvent() != event)
            open->setEvent(event, context);
        open->bringToFront();
        return nullptr;
    }
    auto* made = new PFadeEditor(event, context, kind);
    if (parent)
        parent->attachWindow(made);
    made->show();
    return made;
}

bool openFadeEditors(MEditContextHolder& editor, GAction&, bool checkOnly)
{
    GViewer* view = editor.getView();
    if (!view || !view->getSelection())
        return false;
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, checkOnly,
                                                         MAudioEventOperations::kSkipParts))
        return false;
    if (checkOnly)
        return true;

    // Collected once before the loop. Editors made below need not be added, because the two flags
    // allow at most one per kind.
    std::vector<UWindow*> openEditors;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("PFadeEditor", openEditors);
    UWindow* parent = view->getWindow();
    bool fadeInDone = false, fadeOutDone = false;
    // The newly opened editors, the newest first.
    std::vector<UWindow*> opened;
    // The two kinds are searched independently, so one event can serve both or two events one
    // each. If the first event has fade-in 0 and fade-out 0.5 and the second has fade-in 0.2, the
    // fade-out editor shows the first and the fade-in editor the second. The loop stops once both
    // are found.
    for (int32_t i = 0; i < targets.getCount() && !(fadeInDone && fadeOutDone); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        if (!event)
            continue;
        MContext* context = targets.getContext(i);
        if (!fadeInDone && event->getFadeInLength() > 0.0) {
            fadeInDone = true;
            if (UWindow* made = openFadeEditor(event, context, PFadeEditor::kFadeIn, parent, openEditors))
                opened.insert(opened.begin(), made);
        }
        if (!fadeOutDone && event->getFadeOutLength() > 0.0) {
            fadeOutDone = true;
            if (UWindow* made = openFadeEditor(event, context, PFadeEditor::kFadeOut, parent, openEditors))
                opened.insert(opened.begin(), made);
        }
    }
    if (!fadeInDone && !fadeOutDone)
        showNoteAlert(tr("Please select audio events with fade times > 0!"));
    // Reused editors are not in the list, so windows the user has already placed are not moved by
    // this.
    if (opened.size() == 2) {
        // The first opened one places the other beside it.
        UWindow* first = opened.back();
        // Each insertion went to the front, so the back holds the editor opened first. It is taken
        // out of the list before cascading, which leaves only the other window to be placed.
        opened.pop_back();
        first->cascadeWindows(&opened, nullptr);
    }
    return true;
}

bool adjustFadesToRange(MEditContextHolder& editor, GAction& action, bool checkOnly)
{
    GViewer* view = editor.getView();
    auto* range = view ? dynamic_cast<PRangeSelection*>(view->getSelection()) : nullptr;
    // The selection has to be in its range state too; a PRangeSelection in another state gives no
    // borders to fit fades to.
    if (!range || range->getKind() != PRangeSelection::kKind || range->getState() != PRangeSelection::kRange)
        return false;
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, checkOnly,
                                                         MAudioEventOperations::kSkipParts) ||
        !targets.hasRange)
        return false;
    if (checkOnly)
        return true;

    std::vector<UWindow*> openEditors;
    if (UDesktop* desktop = UDesktop::getDesktop())
        desktop->collectWindows("PFadeEditor", openEditors);
    UWindow* parent = view->getWindow();
    const double rangeStart = targets.rangeStart, rangeEnd = targets.rangeEnd;
    MEditTransaction transaction(editor.currentRoot());
    for (int32_t i = 0; i < targets.getCount(); ++i) {
        auto* event = dynamic_cast<MAudioEvent*>(targets.getObject(i));
        MContext* context = targets.getContext(i);
        if (!event || !context)
            continue;
        // The event's borders are compared with the range in global time; only the resulting
        // lengths are converted to the event's own units.
        const double start = context->eventStartToGlobal(event), end = context->eventEndToGlobal(event);
        if (end < rangeStart || start > rangeEnd)
            continue;
        // Lengths in the event's own units; negative: the fade is left as it is.
        double fadeIn = -1.0, fadeOut = -1.0;
        // Assuming equal units, an event from 0 to 10 with a range from 2 to 7 gets fade-in 2 and
        // fade-out 3. With a range from 0 to 3, an event from 1 to 10 gets fade-in 2. With a range
        // from 6 to 9, an event from 0 to 8 gets fade-out 2. An event wholly inside the range
        // matches no case and keeps both fades.
        if (start < rangeStart && end > rangeEnd) {
            fadeIn = context->globalToEventPosition(event, rangeStart);
            fadeOut = context->globalToEventPositionFromEnd(event, rangeEnd);
        } else if (start >= rangeStart && end > rangeEnd) {
            fadeIn = context->globalToEventPosition(event, rangeEnd);
        } else if (start < rangeStart && end <= rangeEnd) {
            fadeOut = context->globalToEventPositionFromEnd(event, rangeStart);
        }
        // Both kinds take the same steps, so an event that spans the range can add two commands,
        // or add one and open an editor for the other.
        for (const auto& [kind, length] : {std::pair<int32_t, double>{PFadeEditor::kFadeIn, fadeIn},
                                          std::pair<int32_t, double>{PFadeEditor::kFadeOut, fadeOut}}) {
            if (length < 0.0)
                continue;
            const double current = kind == PFadeEditor::kFadeIn ? event->getFadeInLength() : event->getFadeOutLength();
            if (length == current) {
                // Already that long: the user gets its editor to shape the curve instead; an
                // editor opened here serves the next event of the kind too.
                if (current > 0.0)
                    if (UWindow* made = openFadeEditor(event, context, kind, parent, openEditors))
                        openEditors.push_back(made);
                continue;
            }
            if (kind == PFadeEditor::kFadeIn)
                transaction.addCommand(new MFadeInLengthCommand(event, context->getNode(), length));
            else
                transaction.addCommand(new MFadeOutLengthCommand(event, context->getNode(), length));
        }
    }
    // Editors may have been opened by now even though no length differs; the result reports only
    // whether the project changes.
    if (transaction.isEmpty())
        return false;
    return transaction.commitWithAction(&action, tr("Adjust Fades to Range"));
}

void installAudioWindowOpeners()
{
    MAudioEventOperations::installHandler(nullptr, "Adjust Fades to Range", &adjustFadesToRange);
    MAudioEventOperations::installHandler(nullptr, "Open Process History", &openProcessHistory);
    MAudioEventOperations::installHandler(nullptr, "Open Fade Editors", &openFadeEditors);
    // Crossfade and bounce have the same handler signature as the functions above, so they are
    // installed the same way.
    MAudioEventOperations::installHandler("Audio", "Crossfade", &crossfade);
    MAudioEventOperations::installHandler(nullptr, "Bounce", &bounce);
}

} // namespace lumetra
