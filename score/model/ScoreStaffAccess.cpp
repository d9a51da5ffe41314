/*
 * Ties a staff header to the track behind it, for reading and writing staff settings. A
 * ScoreStaffAccess is a short-lived pair of context pointer and track index, and owner() answers
 * null when there is no context. The two free functions build one per call and hand it to
 * VoiceData, while applyKeyAndClef copies key and clef into the headers themselves.
 */
#include "score/model/ScoreStaffAccess.h"

#include "score/elements/Clef.h"
#include "score/elements/Key.h"
#include "score/model/ScEventRef.h"

#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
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

PDrumMap* ScoreStaffAccess::drumMap() const
{
    // A null owner passes through the cast as null, so a staff without context or track ends at
    // the default map too.
    auto* track = dynamic_cast<MMidiTrackEvent*>(owner());
    MMidiTrack* midi = track ? track->getMidiTrack() : nullptr;
    PDrumMap* map = midi ? midi->getDrumMap() : nullptr;
    return map ? map : PDrumMap::getDefaultMap();
}

Voice* loadFromStaff(VoiceData& settings, Voice& staff)
{
    settings.loadFromStaff(ScoreStaffAccess(staff));
    return findLowerStaff(&staff);
}

int32_t applyToStaff(const VoiceData& settings, Voice& staff)
{
    // The lambda takes over each command: with a window it goes to performCommand, without one it
    // is released here so that it does not leak.
    ScoreFrameState* sink = staff.score ? staff.score->mode : nullptr;
    return settings.applyToStaff(ScoreStaffAccess(staff), [sink](MCommand* command, const char* undoName) {
        if (sink)
            sink->performCommand(command, undoName);
        else
            command->release();
    });
}

void ScoreStaffAccess::applyKeyAndClef(Voice* header, const ScEventRef* upperKey, const ScEventRef* lowerKey,
                                       const ScEventRef* upperClef, const ScEventRef* lowerClef) const
{
    const StaffKeyClefAttrib& record = keyClef();
    auto named = [](const ScEventRef* ref) { return ref && ref->refersToEvent(); };
    // Headers of other tracks are skipped rather than ending the walk, so those of one track need
    // not be adjacent.
    for (Voice* h = header; h; h = h->nextStaff) {
        if (h->trackIndex != header->trackIndex)
            continue;
        const bool upper = h->voiceIndex < 4;
        const ScEventRef* keyRef = upper ? upperKey : lowerKey;
        const ScEventRef* clefRef = upper ? upperClef : lowerClef;
        // A reference that is given but names no event falls back to the record, just like a null
        // one.
        h->currentKey = named(keyRef) ? keyOfEvent(keyRef) : (upper ? record.upperKey : record.lowerKey);
        h->currentClef = named(clefRef) ? clefKindOfEvent(clefRef) : (upper ? record.upperClef : record.lowerClef);
    }
}

} // namespace lumetra
