/*
 * Applies one change to the selected notes of a score, a new voice or the opposite stem direction,
 * as undoable commands. The commands go through perform, which hands them to the frame and reports
 * whether the project changed. Meanwhile an update record collects the touched staves and a tick
 * range: the voice move fills it while iterating tracks, the stem flip in a visitor that walks the
 * score. The order at the end matters: the frame commits the commands first, then the record is
 * posted, then the score gets its done message.
 */
#include "score/editor/ScoreVoiceCommands.h"

#include <algorithm>
#include <utility>

#include "foundation/containers/CmBuffer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/containers/CmLinkedList.h"
#include "midi/data/MMidiEvent.h"
#include "model/commands/MInsertCommand.h"
#include "score/data/MScoreEvent.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffSettings.h"
#include "score/editor/ScoreFrame.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "midi/setup/PDrumMap.h"
#include "model/MRoot.h"
#include "score/model/ScEventRef.h"
#include "score/model/ScoreContext.h"
#include "score/model/ScoreStaffAccess.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "score/model/VoiceAssignment.h"
#include "score/symbols/ScGrafic.h"

namespace lumetra {

namespace {

// Ticks added on both sides of a moved note in the update range: a note from 960 to 1440 asks for
// 480 to 1920.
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

// Compares pointers along the chain, counting from zero, so the third staff gives 2. Null is never
// matched and gives -1.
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
    // The lowest voice wins when two share a channel. If voices 1 and 3 both use channel 4, a note
    // on 4 counts as voice 1, so moving it to 3 still builds a command.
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
    // Both flags must match. Passing false for both asks for no forced stem, which is how
    // moveToVoice clears one.
    if (view.fields.flags[ScoreVoiceCommands::kStemUpFlag] == up &&
        view.fields.flags[ScoreVoiceCommands::kStemDownFlag] == down)
        return nullptr;
    view.fields.flags[ScoreVoiceCommands::kStemUpFlag] = up;
    view.fields.flags[ScoreVoiceCommands::kStemDownFlag] = down;
    return storeNoteAttrib(view);
}

// Ends the walk over a chord's notes: they follow the chord directly in the list, so the first
// element of another kind, or the list end, stops it.
bool isNoteOf(const El* e) { return e && !e->isListEnd() && e->getKind() == kElNote; }

} // namespace

// Counts a selected element of any kind, whereas canMoveToVoice wants a selected note.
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
    // A negative channel marks a voice the settings leave undefined.
    if (!settings.on || settings.voices[voice].channel < 0)
        return false;
    // The settings come from the current staff alone, but the selected note may be on any staff of
    // the score.
    for (Voice* s = score->firstStaff; s; s = s->nextStaff)
        for (El* e = s->firstElement(); e && !e->isListEnd(); e = e->next)
            if (e->getKind() == kElNote && e->isSelected())
                return true;
    return false;
}

namespace {

// The command handed to the frame's sink; true when it changed the project (a command that
// changed nothing is dropped by the sink).
bool perform(ScoreFrame& frame, MCommand* command, const char* name)
{
    if (!command)
        return false;
    // The extra reference keeps the command alive past addCommand, which may drop one that changed
    // nothing; the flag below is read before it is given back.
    command->retain();
    const bool added = frame.addCommand(command, name);
    const bool changed = added && command->hasFlag(MCommand::kChanged);
    command->release();
    return changed;
}

} // namespace

ScDrumVoiceCommand::ScDrumVoiceCommand(PDrumMap* map, int32_t pitch, int8_t voice, MRoot* root)
    : map_(map), pitch_(pitch), voice_(voice), root_(root)
{
    if (map_)
        map_->retain();
}

// The copy takes a reference of its own, since each command's destructor releases the map once.
ScDrumVoiceCommand::ScDrumVoiceCommand(const ScDrumVoiceCommand& other)
    : MCommand(other), map_(other.map_), pitch_(other.pitch_), voice_(other.voice_), root_(other.root_)
{
    if (map_)
        map_->retain();
}

ScDrumVoiceCommand::~ScDrumVoiceCommand()
{
    if (map_)
        map_->release();
}

void ScDrumVoiceCommand::collectObjects(CmLinkedList* nodes, CmLinkedList*)
{
    if (nodes && root_)
        nodes->addLast(root_);
}

void ScDrumVoiceCommand::execute()
{
    const PDrumMapEntry* sound = map_ ? map_->getSoundForNote(pitch_, PDrumMap::kModePitch) : nullptr;
    // An unknown sound and one already in the voice both clear the flag, so perform reports no
    // change.
    if (!sound || sound->voice == voice_) {
        setFlag(kChanged, false);
        return;
    }
    // The map's entry is read-only here, so a copy is edited and written back through setSound.
    // With the sound in voice 0 and voice_ at 2, execute stores 2 and keeps 0; undo runs the same
    // code and puts 0 back.
    PDrumMapEntry changed = *sound;
    // Undo and redo exchange the two voices.
    std::swap(changed.voice, voice_);
    setFlag(kChanged, map_->setSound(pitch_, changed));
}

bool ScoreVoiceCommands::moveToVoice(ScoreFrame& frame, int16_t voice)
{
    Score* score = frame.getScore();
    if (!score || voice < 0 || voice >= Polyphonic::kVoiceCount)
        return false;
    ScMask update;
    update.score = score;
    bool changed = false;
    const bool drumsByMap = (frame.flags2 & ScoreFrameState::kDrumVoicesInMap) != 0;
    // The first system's staves name every track once: its main headers.
    for (Voice* staff = score->firstStaff; staff && !(staff->flags & Voice::kLaterSystem); staff = staff->nextStaff) {
        const Polyphonic& settings = polyphonicOf(*staff);
        // The bit below is counted over the whole chain, so staves skipped here still take up a
        // number.
        if (!(staff->flags & Voice::kMainHeader) || !settings.on)
            continue;
        const int32_t bit = staffNumber(*score, staff);
        const bool drums = drumsByMap && isDrumStaff(*staff);
        for (ScoreEventIterator it(score, staff->trackIndex); it.isValid(); it.next()) {
            const ScEventRef ref(it.event(), it.currentPart());
            auto* note = ref.getKind() == kElNote ? dynamic_cast<MMidiNote*>(ref.getEvent()) : nullptr;
            if (!note || !ref.isSelected())
                continue;
            if (drums) {
                // A drum staff's voices are its drum map's: the sound of the note takes the
                // voice, for the whole score.
                PDrumMap* map = ScoreStaffAccess(*staff).drumMap();
                // The |= always evaluates its right side, so the command runs even when an earlier
                // staff has already set changed.
                changed |= perform(frame, new ScDrumVoiceCommand(map, note->getKey(), int8_t(voice), frame.currentRoot()),
                                   kMoveToVoice);
                // Other notes of the same pitch may stand anywhere, so the whole range of the
                // score is marked rather than this note's span.
                update.from = std::min(update.from, score->rangeStart);
                update.to = std::max(update.to, score->rangeEnd);
                update.setStaff(bit);
                break;
            }
            // A note already in the voice is left alone and keeps its forced stem.
            if (voiceOfChannel(settings, note->getChannel()) == voice)
                continue;
            if (perform(frame, ref.makeSetChannelCommand(settings, voice), kMoveToVoice)) {
                changed = true;
                // Runs only once the channel change has taken effect. Its result can be ignored
                // because changed is already set.
                perform(frame, stemCommand(ref, false, false), kMoveToVoice);
            }
            // Only a note that has an element in this score widens the update.
            if (score->elementOfEvent(note)) {
                update.from = std::min(update.from, ref.getStartTicks() - kMargin);
                update.to = std::max(update.to, ref.getEndTicks() + kMargin);
                update.setStaff(bit);
            }
        }
    }
    if (!update.anyStaff())
        return false;
    frame.commitCommands();
    // The masked staves are rebuilt once, on the next idle pass, also when the sink took none
    // of the commands; the marker keeps the project's echo of the edit from a second rebuild.
    update.kind = ScMask::kEventsChanged;
    frame.postUpdate(update);
    sendUpdateDone(*score, update);
    return changed;
}

bool ScoreVoiceCommands::resetSymbolCoords(ScoreFrame& frame, El& chord)
{
    bool reset = false;
    // Looks at the elements behind the chord that share its time and stops at the first with
    // another time.
    for (El* e = chord.next; e && !e->isListEnd() && e->time == chord.time; e = e->next) {
        auto* mark = e->getKind() == kElScGrafic ? static_cast<ScGrafic*>(e) : nullptr;
        ScEventRef* ref = mark && mark->isAttached() ? mark->getEventRef() : nullptr;
        const ScCoordAttrib* data = ref ? mark->getGraficData() : nullptr;
        if (!data || (data->coord.flags & ScCoord::kAutoVertical))
            continue;
        // The edit goes into a clone, leaving the mark's present data untouched until the replace
        // command runs.
        auto* copy = static_cast<ScCoordAttrib*>(data->clone());
        copy->coord.flags |= ScCoord::kAutoVertical;
        MReplaceData* replace = ref->makeReplaceDataCommand(copy);
        copy->release();
        reset |= perform(frame, replace, kSetDefaultCoords);
    }
    return reset;
}

FlipStemsVisitor::FlipStemsVisitor(ScoreFrame& frame, Score* score) : ElVisitor(score), frame_(frame)
{
    update.score = score;
}

// Answers true on every path, also for a chord it skips, so the result says nothing about a
// change; that is kept in changed.
bool FlipStemsVisitor::flip(El* e)
{
    auto* chord = static_cast<Chord*>(e);
    if (!(chord->chordFlags & Chord::kNoteChord) || !score->inSelectionRange(chord->time, true))
        return true;
    bool selected = false;
    // One selected note is enough to flip the whole chord, but a selected continuation note does
    // not count.
    for (El* n = chord->next; isNoteOf(n) && !selected; n = n->next)
        selected = n->isSelected() && !isContinuationNote(n);
    if (!selected)
        return true;
    // An explicit stem length at the chord goes with the flip.
    const int16_t stemKind = e->getKind() == kElChord ? kElNecklen : kElGraceNecklen;
    for (El* s = chord->next; s && !s->isListEnd() && s->time == chord->time; s = s->next)
        if (s->getKind() == stemKind && s->getEventRef())
            changed |= perform(frame_, s->getEventRef()->makeRemoveCommand(), ScoreVoiceCommands::kFlipStems);
    // The marks placed by hand at the chord stood by the old stem (before the stems, so that
    // the step keeps the flip's name).
    changed |= ScoreVoiceCommands::resetSymbolCoords(frame_, *chord);
    // Read once before the loop, so each note gets the same direction whatever the first commands
    // do to the chord.
    const bool up = (chord->chordFlags & Chord::kStemUp) != 0;
    for (El* n = chord->next; isNoteOf(n); n = n->next) {
        ScEventRef* ref = n->getEventRef();
        if (!ref || !ref->getEvent())
            continue;
        // A chord with its stem up passes false and true, forcing the stem down; one with its stem
        // down passes true and false.
        changed |= perform(frame_, stemCommand(*ref, !up, up), ScoreVoiceCommands::kFlipStems);
        update.setAllStaves();
        update.from = std::min(update.from, chord->time);
        // The range reaches to the end of the longest note: notes ending at 480 and 960 give 960.
        update.to = std::max(update.to, ref->getEndTicks());
    }
    return true;
}

bool ScoreVoiceCommands::flipStems(ScoreFrame& frame)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    FlipStemsVisitor flip(frame, score);
    traverse(*score, flip);
    ClearMovingVisitor clear(score);
    traverse(*score, clear);
    frame.commitCommands();
    // The flipped chords' staves are rebuilt once, also when the sink took none of their
    // commands.
    ScMask& update = flip.update;
    if (update.anyStaff()) {
        update.kind = ScMask::kEventsChanged;
        frame.postUpdate(update);
    }
    // The score rebuilds every staff once, also when no chord changed.
    update.setAllStaves();
    sendUpdateDone(*score, update);
    return flip.changed;
}

void registerScoreVoiceCommandClasses()
{
    // The factory uses the default constructor, which leaves the map null; execute on such an
    // instance only clears the changed flag.
    registerClass<ScDrumVoiceCommand>(MCommand::classRecord(), &createDefaultInstance<ScDrumVoiceCommand>);
}

} // namespace lumetra
