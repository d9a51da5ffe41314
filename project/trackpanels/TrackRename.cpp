/*
 * Turns a committed name into a performed undo step, reading the modifier word once to choose
 * between a plain rename and a macro.
 */
#include "project/trackpanels/TrackRename.h"

#include "foundation/text/UTranslator.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MAttributeCommand.h"
#include "model/commands/MCommand.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

TrackPanelModifierSource gModifierSource = nullptr;

} // namespace

void setTrackPanelModifierSource(TrackPanelModifierSource source) { gModifierSource = source; }

uint32_t trackPanelModifiers()
{
    // An installed source wins even when it returns 0. With neither source nor controller the word
    // is 0, so a rename touches the track alone.
    if (gModifierSource)
        return gModifierSource();
    UController* controller = UController::getController();
    return controller ? controller->getModifiers() : 0;
}

void performTrackRename(MEvent* track, MRoot* root, const char* text,
                        const std::function<MCommand*(MEvent* member)>& memberCommand)
{
    if (!track)
        return;
    // Named with the node that holds the track, so that the windows showing that node count
    // the step as theirs (their Undo takes it back).
    MCommand* rename = MRenameCommand::undoable(track, text ? text : "", track->getParentNode());
    // Any set bit selects the macro; which key it is makes no difference.
    if (trackPanelModifiers() == 0) {
        rename->perform(tr(kTrackRenameDescription), root);
        rename->release();
        return;
    }
    auto* macro = new MMacroCommand();
    // The rename goes in ahead of the members' commands. From here only the macro is released, so
    // it is relied on to take over the commands added to it.
    macro->addCommand(rename);
    if (MAccessor* accessor = track->getNode() ? track->getNode()->createAccessor(MAccessor::kRead) : nullptr) {
        accessor->first();
        while (MEvent* member = accessor->next())
            if (MCommand* command = memberCommand(member))
                macro->addCommand(command);
        accessor->release();
    }
    macro->perform(tr(kTrackRenameDescription), root);
    macro->release();
}

} // namespace lumetra
