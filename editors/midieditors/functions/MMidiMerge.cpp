/*
 * Merges the MIDI between the locators and routes the "Merge Midi" action to that function.
 * interpret() matches the action and finds the holder; mergeMidi() then tests its preconditions,
 * answers a query, asks for options and lets mergeLoop() fill one transaction. The tests precede
 * the query's answer, so checking and running refuse on the same conditions.
 */
#include "editors/midieditors/functions/MMidiMerge.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/functions/MMidiTrackEdits.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "model/MEditTransaction.h"
#include "model/MRoot.h"
#include "transport/TGTransport.h"

#include <cstring>

namespace lumetra {

int32_t mergeMidi(MEditContextHolder& holder, GAction* action, bool query)
{
    const double left = gTransport().getLeftLocator().getValue();
    const double right = gTransport().getRightLocator().getValue();
    // Equal locators pass this test; only a reversed pair gives -1.
    if (left > right)
        return -1;
    MRoot* root = holder.currentRoot();
    if (!root)
        return 0;
    if (!hasMidiTracks(root))
        return 0;
    if (query)
        return 1;

    bool inserts = false, sends = false, erase = false;
    if (!PMidiMergeOptionsDialog::run(inserts, sends, erase))
        return 0;
    MEditTransaction transaction(root);
    // The commit comes only after mergeLoop() succeeds; on failure the function returns with the
    // transaction uncommitted.
    if (!mergeLoop(root, firstSelectedMidiTrack(root), left, right, erase, transaction, inserts, sends))
        return 0;
    transaction.commitWithAction(action, tr("Merge Midi in Loop"));
    return 1;
}

int32_t MMidiActionInterpreter::interpret(CmObject* view, GAction* action, bool checkOnly)
{
    // Category and name must both match exactly, including case.
    if (!action || std::strcmp(action->getCategory().text(), "MIDI") != 0 ||
        std::strcmp(action->getName().text(), "Merge Midi") != 0)
        return 0;
    auto* holder = dynamic_cast<MEditContextHolder*>(view);
    return holder ? mergeMidi(*holder, action, checkOnly) : 0;
}

bool registerMidiActionInterpreter()
{
    projectActionInterpreterAdd(new MMidiActionInterpreter);
    return true;
}

} // namespace lumetra
