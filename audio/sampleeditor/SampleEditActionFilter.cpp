/*
 * Decides whether an undoable action belongs to one editor window, by asking the action's commands
 * which objects they touch and matching those against the listed clips.
 */
#include "audio/sampleeditor/SampleEditActionFilter.h"

#include <algorithm>

#include "audio/clips/PAudioClip.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"
#include "model/commands/MCommand.h"

namespace lumetra {

SampleEditActionFilter::SampleEditActionFilter(PAudioClip* clip, MEvent* event) : event_(event)
{
    if (clip)
        clips_.push_back(clip);
}

void SampleEditActionFilter::addClip(PAudioClip* clip)
{
    if (clip && std::find(clips_.begin(), clips_.end(), clip) == clips_.end())
        clips_.push_back(clip);
}

bool SampleEditActionFilter::accept(GAction* action)
{
    // A step that changes a track event refuses the whole action.
    bool refused = false;
    const bool ours = anyActionCommand(action, [&](MCommand* command) {
        CmLinkedList objects, events;
        // Without an edited event no event list is handed over, so events stays empty and both
        // event loops below do nothing: only the clip itself can match.
        command->collectObjects(&objects, event_ ? &events : nullptr);
        // This runs before the clip search because a command naming both a listed clip and a track
        // event would otherwise return true there with refused still unset.
        for (int32_t e = 0; e < events.getCount(); ++e)
            if (auto* changed = dynamic_cast<MEvent*>(events.at(e)); changed && changed->isTrackEvent()) {
                refused = true;
                return true;
            }
        for (PAudioClip* clip : clips_) {
            if (objects.containsIdentical(clip))
                return true;
            for (int32_t e = 0; e < events.getCount(); ++e)
                if (auto* changed = dynamic_cast<MEvent*>(events.at(e));
                    changed && changed->getParentNode() == static_cast<MDataNode*>(clip))
                    return true;
        }
        return false;
    });
    return ours && !refused;
}

} // namespace lumetra
