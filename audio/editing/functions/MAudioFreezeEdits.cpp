// The Audio menu's "Freeze Edits": the clips with a processing history among the directly
// selected audio events, flattened.
#include "audio/clips/PAudioClip.h"
#include "audio/editing/MFreezeEdits.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <algorithm>
#include <vector>

namespace lumetra {

bool freezeEdits(MEditContextHolder& editor, GAction&, bool checkOnly)
{
    MAudioTargetList targets;
    if (!MAudioEventOperations::collectAudioEventTargets(editor, targets, false, MAudioEventOperations::kSkipParts))
        return false;
    std::vector<PAudioClip*> clips;
    for (int32_t i = 0; i < targets.getCount(); ++i) {
        PAudioClip* clip = dynamic_cast<MAudioEvent*>(targets.getObject(i))->getClip();
        if (!clip || !clip->hasEdits() || std::find(clips.begin(), clips.end(), clip) != clips.end())
            continue;
        if (checkOnly)
            return true;
        clips.push_back(clip);
    }
    if (checkOnly)
        return false;
    return flattenClips(clips);
}

} // namespace lumetra
