/*
 * Checks whether the single selected object is a MIDI part that can be split by channel or by
 * pitch, asks the user which, and performs the split under the given action. The part is first
 * sorted into candidate lists through dissolveChoices(); a query ends there, so it opens no dialog
 * and performs no command. Otherwise the dialog's choice picks the list that makeDissolveCommand()
 * receives.
 */
#include "editors/midieditors/functions/MMidiDissolve.h"

#include "editors/eventframework/MEditContextHolder.h"
#include "editors/midieditors/functions/MMidiTrackEdits.h"
#include "editors/midieditors/functions/PMidiFunctionDialogs.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GSelection.h"
#include "framework/editors/GViewer.h"
#include "midi/data/MMidiPartEvent.h"
#include "model/MDataNode.h"
#include "model/commands/MCommand.h"

#include <memory>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kDone = 1;
constexpr int32_t kNotPossible = -1;

} // namespace

int32_t dissolvePart(MEditContextHolder& holder, GAction* action, bool query)
{
    GViewer* view = holder.getView();
    GSelection* selection = view ? view->getSelection() : nullptr;
    if (!selection || selection->getCount() != 1)
        return kNotPossible;

    std::vector<MMidiPartEvent*> channelParts, pitchParts;
    std::unique_ptr<CmIterator> objects(selection->newIterator());
    while (objects && !objects->isDone()) {
        // next() is the loop's only advance, so it has to run before the continue below.
        auto* part = dynamic_cast<MMidiPartEvent*>(objects->next());
        if (!part)
            continue;
        const DissolveChoices choices = dissolveChoices(*part);
        if (query && (choices.channels || choices.pitches))
            return kDone;
        if (choices.channels)
            channelParts.push_back(part);
        if (choices.pitches)
            pitchParts.push_back(part);
    }
    if (query)
        return kNotPossible;
    if (channelParts.empty() && pitchParts.empty())
        return kDone;

    int32_t choice = 0;
    if (!PMidiDissolveOptionsDialog::run(!channelParts.empty(), !pitchParts.empty(), choice))
        return kNotPossible;

    // Choice 0 means channels and any other value pitches. Without a macro nothing is performed,
    // yet the result is still kDone.
    if (MMacroCommand* macro = makeDissolveCommand(choice == 0 ? channelParts : pitchParts, choice == 0)) {
        macro->performWithAction(action, tr("Dissolve Part"), holder.currentRoot());
        macro->release();
    }
    return kDone;
}

} // namespace lumetra
