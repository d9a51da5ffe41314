/*
 * Puts settings on a staff and makes the score's staves again so that they show. A rebuild
 * destroys the Voice headers, so a staff is carried across it by its track index and looked up
 * again among the new ones. applyStaffPreset runs the whole sequence: bind the staff, load its
 * settings, merge the preset, apply, rebuild, then post the score's range as changed.
 */
#include "score/model/VoiceInfo.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "model/MContext.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScNoteAttrib.h"
#include "score/model/ElVisitor.h"
#include "score/model/Score.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/VoiceAssignment.h"
#include "score/model/Voice.h"

namespace lumetra {

VoiceInfo::VoiceInfo(const VoiceInfo& other)
    : FShared(other), settings(other.settings), notLastStaff(other.notLastStaff), notFirstStaff(other.notFirstStaff),
      score(other.score), staff(other.staff), lowerStaff(other.lowerStaff), resetNoteLengths(other.resetNoteLengths),
      keyMode(other.keyMode)
{
}

void VoiceInfo::setStaff(Voice* header)
{
    staff = header;
    score = header ? header->score : nullptr;
    lowerStaff = header ? findLowerStaff(header) : nullptr;
    // Without a header, index and last are both 0 and so are both flags, as in a score of one
    // track. With three tracks, index 1 sets both and index 2 sets only notFirstStaff.
    const int16_t index = header ? header->trackIndex : 0;
    const int16_t last = score && score->context ? int16_t(score->context->trackCount() - 1) : 0;
    notLastStaff = index != last ? 1 : 0;
    notFirstStaff = index != 0 ? 1 : 0;
}

namespace {

// Clears the display length of every note of one track that has one.
class ResetNoteLengths : public EventFunctor {
public:
    ResetNoteLengths(Score& score, int16_t track) : score_(score), track_(track) {}

    bool apply(MEvent* event, const MContext* part) override
    {
        if (!part || !event->isA("MMidiNote") || score_.context->trackIndexOfContext(part) != track_)
            return true;
        const auto* info =
            static_cast<const ScNoteAttrib*>(event->getAttributes().getObject(ScNoteAttrib::kAttributeId, "ScNoteAttrib"));
        if (!info || info->displayLength == 0)
            return true;
        // The attribute found on the event stays as it is; a changed copy goes in through a
        // command of the score's mode.
        auto* cleared = new ScNoteAttrib(*info);
        cleared->displayLength = 0;
        auto* command = new MSetShared(event, part->getNode(), cleared, ScNoteAttrib::kAttributeId);
        cleared->release();
        score_.mode->performCommand(command, tr("Staff Settings"));
        return true;
    }

private:
    Score& score_;
    int16_t track_;
};

} // namespace

void VoiceInfo::rebuild()
{
    if (!score || !staff)
        return;
    // Read before deleteStaves, since the old header can't be asked afterwards.
    const int16_t track = staff->trackIndex;
    score->deleteStaves();
    // Stays null when no new header has this track; the staff steps below are then skipped.
    staff = nullptr;
    lowerStaff = nullptr;
    for (Voice* header = score->createStaves(score->shownStart); header; header = header->nextStaff) {
        if (header->trackIndex == track) {
            staff = header;
            break;
        }
    }
    score->currentStaff = staff;
    score->layoutStaves();
    if (staff)
        lowerStaff = findLowerStaff(staff);
    // Notes that the new voices leave without one are offered for correction.
    if (staff && settings.polyphonic.on)
        checkVoices(staff, false, false);
    // Goes by the saved track index, not the header, so it also runs when no header was found.
    if (resetNoteLengths && score->mode && score->context) {
        ResetNoteLengths reset(*score, track);
        forEachEvent(*score, reset);
    }
}

Voice* applyStaffPreset(Voice& staff, const VoiceData& preset)
{
    VoiceInfo info;
    // Must come first: rebuild returns at once while score or staff is null.
    info.setStaff(&staff);
    loadFromStaff(info.settings, staff);
    info.settings.assignTransposed(preset);
    applyToStaff(info.settings, staff);
    info.rebuild();
    if (info.score && info.score->mode) {
        ScMask whole;
        whole.kind = ScMask::kFull;
        whole.from = info.score->rangeStart;
        whole.to = info.score->rangeEnd;
        whole.score = info.score;
        info.score->mode->postUpdate(whole);
    }
    // The header found by rebuild, or null if the track got none.
    return info.staff;
}

void registerVoiceInfoClasses()
{
    registerClass<VoiceInfo>(FShared::classRecord(), &createDefaultInstance<VoiceInfo>);
}

} // namespace lumetra
