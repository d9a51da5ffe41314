#include "score/model/ScoreStaffAccess.h"

#include "model/commands/MCommand.h"
#include "model/MTrackEvent.h"
#include "score/data/VoiceData.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/Voice.h"

namespace lumetra {

ScoreStaffAccess::ScoreStaffAccess(const Voice& header)
    : staffContext(header.score ? header.score->context : nullptr), trackIndex(header.trackIndex)
{
}

MEvent* ScoreStaffAccess::owner() const { return staffContext ? staffContext->trackAt(trackIndex) : nullptr; }

Voice* loadFromStaff(VoiceData& settings, Voice& staff)
{
    settings.loadFromStaff(ScoreStaffAccess(staff));
    return findLowerStaff(&staff);
}

int32_t applyToStaff(const VoiceData& settings, Voice& staff)
{
    ScoreFrameState* sink = staff.score ? staff.score->mode : nullptr;
    return settings.applyToStaff(ScoreStaffAccess(staff), [sink](MCommand* command, const char* undoName) {
        if (sink)
            sink->performCommand(command, undoName);
        else
            command->release();
    });
}

} // namespace lumetra
