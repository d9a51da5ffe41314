/*
 * Builds a fixed table of enharmonic shift commands and runs the one an action names on the
 * selected notes. The frame's actions enter at answerDefault, which looks the command up and,
 * unless it is a query, hands it to applyEnharmonicShift. There the selected events' records are
 * changed and stored as commands, the notes are refreshed, and the update engine rebuilds the
 * range before the commands are committed. The command list is shared state: startup fills it,
 * shutdown empties it, and the next lookup fills it again.
 */
#include "score/editor/ScoreToolCommands.h"

#include <memory>
#include <set>
#include <vector>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/GAction.h"
#include "framework/GCommandManager.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/ScNoteAttrib.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreVoiceCommands.h"
#include "score/elements/Chord.h"
#include "score/elements/Note.h"
#include "score/model/ChordLayout.h"
#include "score/model/ScEventRef.h"
#include "score/model/Score.h"
#include "score/model/Voice.h"
#include "ui/skin/UIDescription.h"

namespace lumetra {

namespace {

// Where the record keeps the accidental flags, in its order.
enum AccidentalFlag { kFirstFlag = 0, kSecondFlag = 1, kThirdFlag = 2 };

// A negative shift keeps the note's own one. The three switches are not in the order of the
// record's flags; applyTo holds the mapping.
struct ShiftRow {
    const char* name;
    const char* text;
    const char* bitmap;
    int16_t shift;
    FlagSwitch first, second, third;
};
constexpr FlagSwitch kClear = FlagSwitch::Clear;
constexpr FlagSwitch kLeave = FlagSwitch::Leave;
// The row order is the index order of at(). The array is sized by kCount, so the two change
// together: too many rows do not compile, and too few leave a zeroed row with a null name.
constexpr ShiftRow kShiftRows[ScoreToolCommands::kCount] = {
    {"Enharm Shift bb", "Enharmonic Shift: bb", "bmEnhShift1", 4, kClear, kClear, kClear},
    {"Enharm Shift b", "Enharmonic Shift: b", "bmEnhShift2", 2, kClear, kClear, kClear},
    {"Enharm Shift off", "Enharmonic Shift: off", "bmEnhShift3", 0, kClear, kClear, kClear},
    {"Enharm Shift no", "Enharmonic Shift: no (automatic)", "bmEnhShift4", -1, kLeave, FlagSwitch::Toggle, kLeave},
    {"Enharm Shift #", "Enharmonic Shift: #", "bmEnhShift5", 1, kClear, kClear, kClear},
    {"Enharm Shift ##", "Enharmonic Shift: ##", "bmEnhShift6", 3, kClear, kClear, kClear},
};

std::vector<std::unique_ptr<ScEnharmonicShiftCommand>>& commandList()
{
    // A function-local static is made on first use, so the list exists however early a hook or a
    // lookup asks for it.
    static std::vector<std::unique_ptr<ScEnharmonicShiftCommand>> list;
    return list;
}

// The list in use: made again when used after a shut-down (a program started anew in the
// same process runs no start-up hooks a second time).
std::vector<std::unique_ptr<ScEnharmonicShiftCommand>>& commandsInUse()
{
    if (commandList().empty())
        ScoreToolCommands::startup();
    return commandList();
}

void applySwitch(bool& flag, FlagSwitch change)
{
    if (change == FlagSwitch::Toggle)
        flag = !flag;
    else if (change == FlagSwitch::Clear)
        flag = false;
}

// The casts bring the result back to Bits, since | and & on words narrower than int yield int.
// Clearing 0x0200 in 0x2200 leaves 0x2000.
template <typename Bits> void setBit(Bits& word, Bits bit, bool on) { word = on ? Bits(word | bit) : Bits(word & ~bit); }

// The note element shows the record's accidental flags and shift as a note built from it does.
void refreshFromNoteAttrib(Note& note, const ScNoteAttrib& record)
{
    setBit(note.flags, uint32_t(0x2000), record.options[kThirdFlag]);
    setBit(note.flags, uint32_t(Note::kAccidentalBracketed), record.options[kSecondFlag]);
    setBit(note.flags, uint32_t(0x0200), record.options[kFirstFlag]);
    note.enharmonic = record.staffValue;
}

// Gives shutdown, which returns nothing, the bool result of a hook function.
bool stopToolCommands()
{
    ScoreToolCommands::shutdown();
    return true;
}

} // namespace

ScToolCommand::ScToolCommand(const char* name, const char* text, const char* bitmapName)
    : name_(name), text_(text), bitmapName_(bitmapName)
{
    // During construction the virtual getCategory resolves to this class's version, so the manager
    // is asked with "Score Functions" even if a derived class overrides it.
    GCommandManager::instance().getCommand(getCategory(), name, text);
}

bool ScToolCommand::matches(const GAction& action) const
{
    // The comparison uses name_, the table's untranslated key, and not text_, so matching does not
    // depend on the language.
    return action.getCategory().compare(getCategory()) == 0 && action.getName().compare(name_.text()) == 0;
}

UBitmap* ScToolCommand::findBitmap() const
{
    UIDescription* skin = UIDescription::getCurrent();
    return skin ? skin->findBitmap(bitmapName_.text()) : nullptr;
}

ScEnharmonicShiftCommand::ScEnharmonicShiftCommand(const char* name, const char* text, const char* bitmapName,
                                                   int16_t shift, FlagSwitch first, FlagSwitch second, FlagSwitch third)
    : ScToolCommand(name, text, bitmapName), shift(shift), first(first), second(second), third(third)
{
}

void ScEnharmonicShiftCommand::applyTo(ScNoteAttrib& record) const
{
    // 0 is a real value, which the "off" row writes; the automatic row has -1 and leaves
    // staffValue alone.
    if (shift >= 0)
        record.staffValue = shift;
    // For the automatic row (Leave, Toggle, Leave) the middle switch flips options[kFirstFlag], so
    // running that command twice restores the flag.
    applySwitch(record.options[kThirdFlag], first);
    applySwitch(record.options[kFirstFlag], second);
    applySwitch(record.options[kSecondFlag], third);
}

int32_t ScoreToolCommands::count() { return int32_t(commandsInUse().size()); }

const ScEnharmonicShiftCommand* ScoreToolCommands::at(int32_t index)
{
    // count() fills an empty list before the index is checked against it. The list keeps ownership
    // of the command.
    return index >= 0 && index < count() ? commandsInUse()[size_t(index)].get() : nullptr;
}

const ScEnharmonicShiftCommand* ScoreToolCommands::find(const GAction& action)
{
    for (const auto& entry : commandsInUse())
        if (entry->matches(action))
            return entry.get();
    return nullptr;
}

// Walks the staves three times: to change the selected events' records, to refresh the notes that
// show them, and to reset the chords around them. The engine pass follows all three, so that it
// works on the changed state.
bool ScoreToolCommands::applyEnharmonicShift(const ScEnharmonicShiftCommand& entry, ScoreFrame& frame)
{
    Score* score = frame.getScore();
    if (!score)
        return false;
    ScMask update;
    update.score = score;
    update.kind = ScMask::kEventsChanged;
    bool looked = false;
    std::set<const MEvent*> seen;
    std::vector<std::pair<const MEvent*, ScNoteAttrib>> changed;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->getKind() != kElNote || !e->isSelected() || e->time < score->rangeStart || e->time >= score->rangeEnd)
                continue;
            ScEventRef* ref = e->getEventRef();
            // An event is changed once, however many of its notes are selected.
            if (!ref || !ref->getEvent() || !seen.insert(ref->getEvent()).second)
                continue;
            // Set before the comparison below: a selection that already has the wanted values
            // still gets its range updated, while an empty one ends early.
            looked = true;
            ScNoteAttribView now(*ref);
            // A second view keeps the values from before applyTo. "Off" on a note with shift 0 and
            // its flags clear leaves both equal, and no command is added.
            const ScNoteAttribView old(*ref);
            frame.updateEngine().extendForEvent(update, e, nullptr, *ref);
            update.setStaff(ScoreVoiceCommands::staffNumber(*score, staff));
            entry.applyTo(now.fields);
            if (now == old)
                continue;
            // An event is listed for the refresh once its command is accepted, so the notes do not
            // show a change that was not stored.
            if (MSetShared* store = storeNoteAttrib(now))
                if (frame.addCommand(store, ScEnharmonicShiftCommand::kSetAccidentals))
                    changed.emplace_back(ref->getEvent(), now.fields);
        }
    if (!looked)
        return false;
    // Every note that shows a changed event (the later parts of a split one too).
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            auto* note = e->getKind() == kElNote ? static_cast<Note*>(e) : nullptr;
            // Null for a note without an event; it matches no entry, since the listed events were
            // checked to exist.
            const MEvent* event = note && note->eventRef ? note->eventRef->getEvent() : nullptr;
            for (const auto& [shown, record] : changed)
                if (event == shown)
                    refreshFromNoteAttrib(*note, record);
        }
    // The chords of the whole bars around the notes are measured again with the accidentals.
    int32_t barLength = 0;
    const int32_t from = score->barMap.getBarStart(update.from, &barLength);
    // This second call overwrites barLength, so the end uses the last bar's length: a bar at 3840
    // that is 1920 long gives 5760.
    const int32_t lastBar = score->barMap.getBarStart(update.to, &barLength);
    const int32_t to = lastBar + barLength;
    update.setAllStaves();
    // The accidentals are chosen while the staves are built: the range is built again so that
    // the notes show their new spelling.
    update.rebuild = 1;
    for (Voice* staff = score->firstStaff; staff; staff = staff->nextStaff)
        for (El* e = staff->firstElement(); e && !e->isListEnd(); e = e->next) {
            if (e->time < from || e->time > to || e->getKind() != kElChord)
                continue;
            auto* chord = static_cast<Chord*>(e);
            // The flag and the widths are reset together and before updateEvents, so that the pass
            // does not start from the old accidentals' measurements.
            chord->chordFlags &= uint16_t(~kChordAccidentalsMeasured);
            chord->graceOffset = chord->accidentalWidth = chord->leftExtent = chord->rightExtent = 0;
        }
    frame.updateEngine().updateEvents(update, true, false);
    return frame.commitCommands();
}

int32_t ScoreToolCommands::answerDefault(ScoreFrame& frame, const GAction& action, bool query)
{
    const ScEnharmonicShiftCommand* entry = find(action);
    if (!entry)
        return 0;
    // A query leaves the score alone. The outcome of the change is not passed on: the answer is 1
    // even when no note was selected.
    if (!query)
        applyEnharmonicShift(*entry, frame);
    return 1;
}

bool ScoreToolCommands::startup()
{
    auto& list = commandList();
    // Lets startup run twice without doubling the rows. It destroys the old commands, so a pointer
    // from at() or find() must not be kept across a start or a shut-down.
    list.clear();
    UTranslator& translator = UTranslator::instance();
    for (const ShiftRow& row : kShiftRows)
        list.push_back(std::make_unique<ScEnharmonicShiftCommand>(row.name, translator.translate(row.text), row.bitmap,
                                                                  row.shift, row.first, row.second, row.third));
    return true;
}

void ScoreToolCommands::shutdown() { commandList().clear(); }

void registerScoreToolCommandClasses()
{
    // The base class goes first because the next registration names its record as the parent.
    registerClass<ScToolCommand>(CmObject::classRecord(), &createDefaultInstance<ScToolCommand>);
    registerClass<ScEnharmonicShiftCommand>(ScToolCommand::classRecord(), &createDefaultInstance<ScEnharmonicShiftCommand>);
    // Function-local statics are built on the first call alone, so a repeated call adds no second
    // pair of hooks.
    static FInitializer start(&ScoreToolCommands::startup, "ScToolCmd", nullptr, FHookScope::kProgram);
    static FTerminator stop(&stopToolCommands, "ScToolCmd", FHookScope::kProgram);
    (void)start;
    (void)stop;
}

} // namespace lumetra
