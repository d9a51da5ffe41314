#include "score/editor/ScoreVoiceCommands.h"

#include <algorithm>
#include <set>

#include "foundation/containers/CmBuffer.h"
#include "foundation/messaging/FMessage.h"
#include "midi/data/MMidiEvent.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/editor/ScoreFrame.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/ScGrafic.h"

namespace lumetra {

namespace {

constexpr int32_t kMargin = 480;

} // namespace

void ScoreVoiceCommands::sendUpdateDone(Score& score, const ScMask& update)
{
    uint8_t bytes[ScMask::kMaskBytes];
    update.maskToBytes(bytes);
    FMessage done(Score::kUpdateDone);
    done.setObject(Score::kMaskAttribute, new CmBuffer(bytes, int32_t(sizeof bytes)), 1);
    score.handleMessage(&done);
}

int32_t ScoreVoiceCommands::staffNumber(const Score& score, const Voice* staff)
{
    int32_t number = 0;
    for (Voice* s = score.firstStaff; s; s = s->nextStaff, ++number)
        if (s == staff)
            return number;
    return -1;
}

namespace {

// The voice of the settings whose channel the note plays on; -1 for none.
int16_t voiceOfChannel(const Polyphonic& settings, int32_t channel)
{
    for (int16_t v = 0; v < Polyphonic::kVoiceCount; ++v)
        if (settings.voices[v].channel == channel)
            return v;
    return -1;
}

// The forced stem of the note's display record set as given; no command when it reads so
// already.
MCommand* stemCommand(const ScEventRef& ref, bool up, bool down)
{
    ScNoteAttribView view(ref);
    if (view.fields.flags[ScoreVoiceCommands::kStemUpFlag] == up &&
        view.fields.flags[ScoreVoiceCommands::kStemDownFlag] == down)
        return nullptr;
    view.fields.flags[ScoreVoiceCommands::kStemUpFlag] = up;
    view.fields.flags[ScoreVoiceCommands::kStemDownFlag] = down;
    return storeNoteAttrib(view);
}

bool isNoteOf(const El* e) { return e && !e->isListEnd() && e->getKind() == kElNote; }

} // namespace

bool ScoreVoiceCommands::anySelected(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    for (Voice* staff = score ? score->firstStaff : nullptr; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->isSelected())
                return true;
    return false;
}

bool ScoreVoiceCommands::canMoveToVoice(ScoreFrame& frame, int16_t voice)
{
    Score* score = frame.getScore();
    Voice* staff = score ? score->currentStaff : nullptr;
    if (!staff || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return false;
    const Polyphonic& settings = polyphonicOf(*staff);
    if (!settings.on || settings.voices[voice].channel < 0)
        return false;
    for (Voice* s = score->firstStaff; s; s = s->nextStaff)
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->isSelected())
                return true;
    return false;
}

bool ScoreVoiceCommands::moveToVoice(ScoreFrame& frame, int16_t voice)
{
    Score* score = frame.getScore();
    if (!score || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return false;
    ScMask update;
    update.score = score;
    std::set<const MEvent*> seen;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff) {
        const Polyphonic& settings = polyphonicOf(*staff);
        if (!settings.on)
            continue;
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            ScEventRef* ref = e->getKind() == kElNote && e->isSelected() ? e->getEventRef() : nullptr;
            auto* note = ref ? dynamic_cast<MMidiNote*>(ref->getEvent()) : nullptr;
            if (!note || !seen.insert(note).second || voiceOfChannel(settings, note->getChannel()) == voice)
                continue;
            MSetChannelCommand* channel = ref->makeSetChannelCommand(settings, voice);
            if (!channel)
                continue;
            frame.addCommand(channel, kMoveToVoice);
            if (MCommand* stems = stemCommand(*ref, false, false))
                frame.addCommand(stems, kMoveToVoice);
            update.from = std::min(update.from, ref->getStartTicks() - kMargin);
            update.to = std::max(update.to, ref->getEndTicks() + kMargin);
            update.setStaff(staffNumber(*score, staff));
        }
    }
    if (!update.anyStaff())
        return false;
    frame.commitCommands();
    update.kind = ScMask::kEventsChanged;
    frame.postUpdate(update);
    sendUpdateDone(*score, update);
    return true;
}

bool ScoreVoiceCommands::resetSymbolCoords(ScoreFrame& frame, El& chord)
{
    bool reset = false;
    for (El* e = chord.next; e && !e->isListEnd() && e->time == chord.time; e = e->next) {
        auto* mark = e->getKind() == kElScGrafic ? static_cast<ScGrafic*>(e) : nullptr;
        ScEventRef* ref = mark && mark->isAttached() ? mark->getEventRef() : nullptr;
        const ScCoordAttrib* data = ref ? mark->getGraficData() : nullptr;
        if (!data || (data->coord.flags & ScCoord::kAutoVertical))
            continue;
        auto* copy = static_cast<ScCoordAttrib*>(data->clone());
        copy->coord.flags |= ScCoord::kAutoVertical;
        MReplaceData* replace = ref->makeReplaceDataCommand(copy);
        copy->release();
        reset |= replace && frame.addCommand(replace, kSetDefaultCoords);
    }
    return reset;
}

bool ScoreVoiceCommands::flipStems(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    ScMask update;
    update.score = score;
    bool changed = false;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElChord && e->getKind() != kElGraceChord)
                continue;
            auto* chord = static_cast<Chord*>(e);
            if (!(chord->chordFlags & Chord::kNoteChord))
                continue;
            bool selected = false;
            for (El* n = chord->next; isNoteOf(n) && !selected; n = n->next)
                selected = n->isSelected() && !isContinuationNote(n);
            if (!selected)
                continue;
            // An explicit stem length at the chord goes with the flip.
            const int16_t stemKind = e->getKind() == kElChord ? kElNecklen : kElGraceNecklen;
            for (El* s = chord->next; s && !s->isListEnd() && s->time == chord->time; s = s->next)
                if (s->getKind() == stemKind && s->getEventRef())
                    if (MRemoveCommand* remove = s->getEventRef()->makeRemoveCommand())
                        frame.addCommand(remove, kFlipStems);
            // The marks placed by hand at the chord stood by the old stem (before the stems,
            // so that the step keeps the flip's name).
            resetSymbolCoords(frame, *chord);
            const bool up = (chord->chordFlags & Chord::kStemUp) != 0;
            for (El* n = chord->next; isNoteOf(n); n = n->next) {
                ScEventRef* ref = n->getEventRef();
                if (!ref || !ref->getEvent())
                    continue;
                if (MCommand* stems = stemCommand(*ref, !up, up))
                    frame.addCommand(stems, kFlipStems);
                update.from = std::min(update.from, chord->time);
                update.to = std::max(update.to, ref->getEndTicks());
                changed = true;
            }
        }
    frame.commitCommands();
    if (changed) {
        update.setAllStaves();
        update.kind = ScMask::kEventsChanged;
        frame.postUpdate(update);
    }
    // The score rebuilds every staff once, also when no chord changed.
    update.setAllStaves();
    sendUpdateDone(*score, update);
    return changed;
}

} // namespace lumetra
