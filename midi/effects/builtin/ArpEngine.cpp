/*
 * Turns the keys held down into a run of single notes, one per quantize step. step() drains the
 * input due around the clock into held_, which has one entry per key, and then generate() rebuilds
 * table_ from those keys, or from the stored chord in rec mode, and plays the steps that are due.
 * Input just flags a rebuild, so a burst of key changes costs one rebuild and a step does not see
 * a half-updated table. The mode bits choose how a step picks its entry: at random, by a walk
 * along the table, or by the step pattern. Pattern, limits and mode live in the owner's shared
 * state, which the engine also writes to, while pitch 0 in either table means no note. The clock
 * must be set before step() is called.
 */
#include "midi/effects/builtin/ArpEngine.h"

#include "devices/core/PMidiEvent.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace lumetra {

namespace {

// Slack on the lower edge of the input window, so that rounding in an event's time does not put it
// just outside.
constexpr double kInputTolerance = 0.00001;

} // namespace

// Reverses the used steps and leaves the rest of the array where it is. The kReversed bit is
// toggled along with the order, so a second call restores both.
void ArpSharedState::reversePattern()
{
    const auto length = size_t(std::clamp(patternLength, 0, kPatternSteps));
    std::reverse(pattern.begin(), pattern.begin() + ptrdiff_t(length));
    mode ^= kReversed;
}

// The first-use set-up is the members' starting values: not running, going down, an
// empty table to be rebuilt, the whole keyboard as the range.
ArpEngine::ArpEngine(ArpEngineOwner& owner, bool isPlayed) : owner_(owner), isPlayed_(isPlayed) { reset(); }

void ArpEngine::setPitch(NoteVector& entry, int32_t value) { entry.bytes[NoteVector::kNote] = int8_t(value); }

// Forgets the held keys but leaves running_ and count_ alone. The rebuild flagged here settles
// them: if no key has arrived by the next generate(), it finds nothing held and stops the run.
void ArpEngine::reset()
{
    heldCount_ = 0;
    held_.fill(NoteVector{});
    table_.fill(NoteVector{});
    owner_.arpState(isPlayed_).velocity = 64;
    flags_ |= ArpSharedState::kRebuild | ArpSharedState::kRebuildToo;
}

void ArpEngine::setRange(int32_t lower, int32_t upper)
{
    lower_ = int16_t(std::clamp(lower, 0, 127));
    upper_ = int16_t(std::clamp(upper, 0, 127));
}

// Input must be taken before notes are generated, so that a key pressed within this tick already
// sounds in it. The live side asks for input from about time 0 rather than from the clock, which
// lets late events in as well.
void ArpEngine::step()
{
    const double t = clock;
    const double from = isPlayed_ ? t - kInputTolerance : -kInputTolerance;
    while (PEvent* event = owner_.takeArpInput(isPlayed_, from, t + 1.0))
        takeInput(event);
    generate();
}

// Takes over the event: the paths that end here release it, and a note with a length goes back to
// the owner as its own key-up.
void ArpEngine::takeInput(PEvent* event)
{
    auto* note = dynamic_cast<PMidiEvent*>(event);
    if (!note || (note->getStatus() != 0x90 && note->getStatus() != 0x80)) {
        event->release();
        return;
    }
    ArpSharedState& state = owner_.arpState(isPlayed_);
    const int32_t key = note->getData1() & 0x7F;
    // A key-down with velocity 0 counts as a key-up, which is also the form of the key-ups
    // requeued below.
    const int32_t noteVelocity = note->getStatus() == 0x80 ? 0 : note->getData2();
    NoteVector& entry = held_[size_t(key)];
    if (noteVelocity == 0) {
        setPitch(entry, 0);
        heldCount_ = int16_t(std::max(0, heldCount_ - 1));
        flags_ |= ArpSharedState::kRebuild;
        event->release();
        return;
    }
    // A second key-down on a held key renews its velocity without being counted again.
    if (pitch(entry) == 0)
        ++heldCount_;
    setPitch(entry, key);
    entry.bytes[NoteVector::kVelocity] = int8_t(noteVelocity);
    // The latest velocity is kept because the chord rebuild gives it to all its notes.
    state.velocity = int16_t(noteVelocity);
    flags_ |= ArpSharedState::kRebuild;
    const bool starts = ((state.mode & ArpSharedState::kRecMode) && heldCount_ != 0) || heldCount_ >= state.threshold;
    if (!running_ && starts && (!isPlayed_ || !state.recMode))
        nextStep = note->getTime();
    const double length = note->getLength();
    if (length <= 0.0) {
        event->release();
        return;
    }
    // The played note's own key-up, a tick early so that a note starting where it ends
    // finds its key free.
    note->setTime(note->getTime() + (length > 2.0 ? length - 1.0 : length));
    note->setLength(0.0);
    note->setStatus(0x90);
    note->setData2(0);
    owner_.requeueArpInput(isPlayed_, note);
}

// Rebuilds the table if flagged, then plays the steps due up to one tick past the clock. While
// muted, time moves on but the pattern and walk positions stand still, as no note is picked.
void ArpEngine::generate()
{
    ArpSharedState& state = owner_.arpState(isPlayed_);
    if (flags_ & ArpSharedState::kRebuild) {
        if (state.mode & ArpSharedState::kRecMode)
            rebuildFromChord();
        else
            rebuildFromKeys();
        flags_ &= ~uint32_t(ArpSharedState::kRebuild | ArpSharedState::kRebuildToo);
    }
    if (!running_)
        return;
    // The cap bounds the work of one call when nextStep lies far behind the clock; the steps left
    // over follow in later calls.
    for (int32_t made = 0; nextStep <= clock + 1.0 && made < kMaximumStepsPerCall; ++made) {
        int32_t notePitch = 0;
        int32_t noteVelocity = 0;
        bool has = false;
        if (!state.mute) {
            if (state.mode & ArpSharedState::kRandom)
                has = randomNote(notePitch, noteVelocity);
            else if (!(state.mode & ArpSharedState::kWalk))
                has = patternNote(notePitch, noteVelocity);
            else
                has = walkNote(notePitch, noteVelocity);
        }
        if (has && notePitch >= state.lowerLimit && notePitch <= state.upperLimit) {
            if (PMidiEvent* note = owner_.makeArpNote()) {
                note->setStatus(0x90);
                note->setData1(uint8_t(notePitch));
                note->setData2(uint8_t(noteVelocity));
                note->setTime(nextStep);
                note->setLength(state.length);
                note->setFlag(PEvent::kTransportTimeFlag, isPlayed_);
                note->setFlag(PMidiEvent::kLiveInputFlag, !isPlayed_);
                owner_.sendArpNote(isPlayed_, note);
                // Drops this function's own reference once the note has been sent.
                note->release();
            }
        }
        // Moves on at least one tick, so a quantize of 0 cannot hold the loop on one time.
        nextStep += std::max(1.0, state.quantize);
    }
}

void ArpEngine::clearRebuild()
{
    flags_ &= ~uint32_t(ArpSharedState::kRebuild | ArpSharedState::kRebuildToo);
    owner_.arpState(isPlayed_).mode &= ~uint32_t(ArpSharedState::kRebuild | ArpSharedState::kRebuildToo);
}

// Starts at the clock, or with a quantized start at the grid line at or before it while the
// transport runs. At clock 1000 with a quantize of 480, 1000 % 480 = 40, so the first step is
// dated 960 and the next 1440.
void ArpEngine::startRunning()
{
    const ArpSharedState& state = owner_.arpState(isPlayed_);
    running_ = true;
    nextStep = clock;
    if ((state.mode & ArpSharedState::kQuantizedStart) && state.transportRunning) {
        const auto grid = std::max<int64_t>(1, int64_t(state.quantize));
        nextStep -= double(int64_t(nextStep) % grid);
    }
}

void ArpEngine::setWalkStart()
{
    if (owner_.arpState(isPlayed_).mode & ArpSharedState::kDownOnly) {
        walkIndex_ = int16_t(count_ - 1);
        direction_ = 0;
    } else {
        walkIndex_ = 0;
        direction_ = 1;
    }
}

// Moves entries down by octaves until they are no higher than `above`, stopping where another
// octave would pass below `floor`. A floor of 1 keeps an entry from becoming 0, which would
// silence it.
void ArpEngine::lowerWhileAbove(int32_t above, int32_t floor)
{
    for (int32_t i = 0; i < count_; ++i) {
        int32_t p = pitch(table_[size_t(i)]) & 0x7F;
        while (p > above && p >= floor + 12)
            p -= 12;
        setPitch(table_[size_t(i)], p);
    }
}

void ArpEngine::raiseWhileBelow(int32_t below)
{
    for (int32_t i = 0; i < count_; ++i) {
        int32_t p = pitch(table_[size_t(i)]) & 0x7F;
        while (p < below && p + 12 <= 127)
            p += 12;
        setPitch(table_[size_t(i)], p);
    }
}

// Raising comes last, so where the range spans less than an octave a pitch can end above upper_
// rather than below lower_.
void ArpEngine::foldIntoRange()
{
    lowerWhileAbove(upper_);
    raiseWhileBelow(lower_);
}

// Sorts by ascending pitch. first_, last_ and walkIndex_ are positions, not entries, so after a
// sort they may name other notes.
void ArpEngine::sortTable()
{
    for (int32_t i = 0; i < count_; ++i)
        for (int32_t j = i + 1; j < count_; ++j)
            if (pitch(table_[size_t(j)]) < pitch(table_[size_t(i)]))
                std::swap(table_[size_t(i)], table_[size_t(j)]);
}

// Builds the table from the held keys, lowest first; keys beyond kTableSize are left out. Too few
// keys stop the run, and a run already going keeps its step time.
void ArpEngine::rebuildFromKeys()
{
    ArpSharedState& state = owner_.arpState(isPlayed_);
    if (heldCount_ < state.threshold) {
        running_ = false;
        clearRebuild();
        return;
    }
    count_ = 0;
    for (int32_t key = 0; key < kKeys && count_ < kTableSize; ++key)
        if (pitch(held_[size_t(key)]) != 0)
            table_[size_t(count_++)] = held_[size_t(key)];
    // Reached when the threshold lets an empty set of keys through.
    if (count_ == 0) {
        // Nothing to name: first and last stay on entry 0.
        running_ = false;
        first_ = last_ = 0;
        clearRebuild();
        return;
    }
    const int32_t lowest = pitch(table_[0]);
    // A range replaces the limits with a span above the lowest key: key 60 with range 24 gives
    // 60..84.
    if (state.range != 0) {
        lower_ = int16_t(lowest);
        upper_ = int16_t(std::min(lowest + state.range, 127));
    }
    first_ = 0;
    last_ = int16_t(count_ - 1);
    patternPosition_ = 0;
    // The random mode gathers all notes into the octave above lower_, because randomNote() adds
    // the octaves itself. The walk and the immediate range keep the pitches as held.
    if (state.mode & ArpSharedState::kRandom) {
        lowerWhileAbove(lower_ + 11);
        sortTable();
    } else if (!(state.mode & (ArpSharedState::kWalk | ArpSharedState::kImmediateRange))) {
        foldIntoRange();
        sortTable();
    }
    if (state.mode & ArpSharedState::kInvert)
        state.reversePattern();
    setWalkStart();
    if (!running_)
        startRunning();
    clearRebuild();
}

// Transposes the stored chord so that its first note falls on the lowest held key; a negative
// entry ends the chord. Chord 48, 52, 55 with key 60 held gives a shift of 12 and the table 60,
// 64, 67. The threshold plays no part here: one held key is enough.
void ArpEngine::rebuildFromChord()
{
    ArpSharedState& state = owner_.arpState(isPlayed_);
    int32_t lowestKey = -1;
    for (int32_t key = 0; key < kKeys && lowestKey < 0; ++key)
        if (pitch(held_[size_t(key)]) != 0)
            lowestKey = key;
    int16_t made = 0;
    if (lowestKey >= 0 && state.chord[0] >= 0) {
        const int32_t shift = lowestKey - state.chord[0];
        for (int32_t i = 0; i < kTableSize && state.chord[size_t(i)] >= 0; ++i) {
            NoteVector entry;
            setPitch(entry, (state.chord[size_t(i)] + shift) & 0x7F);
            entry.bytes[NoteVector::kVelocity] = int8_t(state.velocity & 0x7F);
            table_[size_t(made++)] = entry;
        }
    }
    if (made == 0) {
        count_ = 0;
        running_ = false;
        clearRebuild();
        return;
    }
    count_ = made;
    // First and last must name entries of the new table.
    first_ = int16_t(std::min<int32_t>(first_, count_ - 1));
    last_ = int16_t(std::min<int32_t>(last_, count_ - 1));
    const int32_t lowest = pitch(table_[0]);
    if (state.range != 0) {
        lower_ = int16_t(lowest);
        upper_ = int16_t(std::min(lowest + state.range, 127));
    }
    setWalkStart();
    foldIntoRange();
    patternPosition_ = 0;
    if (!running_) {
        startRunning();
        if (state.mode & ArpSharedState::kInvert)
            state.reversePattern();
    }
    clearRebuild();
}

// Positions outside the pattern read as 0, which patternNote() takes as the pattern's end.
int32_t ArpEngine::patternStep(int32_t position) const
{
    const ArpSharedState& state = owner_.arpState(isPlayed_);
    if (position < 0 || position >= std::min(state.patternLength, ArpSharedState::kPatternSteps))
        return 0;
    return state.pattern[size_t(position)];
}

// The low four bits of a step are a table position counted from 1, with 0 for a rest; the bits
// above bend it a semitone, 1 down and 2 up. Positions past the table wrap round an octave higher.
// With the table 60, 64, 67, step 0x25 gives i = 4, wrapped to 1 with a shift of 12, and the bend
// makes 64 + 12 + 1 = 77.
bool ArpEngine::patternNote(int32_t& notePitch, int32_t& noteVelocity)
{
    ArpSharedState& state = owner_.arpState(isPlayed_);
    const int32_t stepValue = patternStep(patternPosition_);
    int32_t shift = 0;
    int32_t i = (stepValue & 15) - 1;
    while (count_ != 0 && i >= count_) {
        i -= count_;
        shift += 12;
    }
    bool has = i >= 0 && pitch(table_[size_t(i)]) > 0;
    if (has) {
        noteVelocity = velocity(table_[size_t(i)]);
        int32_t p = pitch(table_[size_t(i)]) + shift;
        const int32_t bend = (stepValue >> 4) & 0xFFF;
        if (bend == 2)
            ++p;
        else if (bend == 1)
            --p;
        notePitch = p & 0x7F;
    }
    ++patternPosition_;
    if ((patternStep(patternPosition_) & 15) != 0)
        return has;
    // The pattern's end: the next inversion, or a turn when it would leave the range.
    const int16_t before = direction_;
    // Going up, the first note jumps above the top and becomes the last: 60, 64, 67 turns into 64,
    // 67, 72. Going down, the last drops below the bottom and becomes the first: 55, 60, 64. The
    // rotation keeps the table in order without a sort.
    if (count_ > 0 && !rangeCheckFolds()) {
        if (direction_ == 1) {
            int32_t p = pitch(table_[size_t(first_)]);
            const int32_t top = pitch(table_[size_t(last_)]);
            while (p <= top && p + 12 <= 127)
                p += 12;
            setPitch(table_[size_t(first_)], p);
            std::rotate(table_.begin(), table_.begin() + 1, table_.begin() + count_);
        } else {
            int32_t p = pitch(table_[size_t(last_)]);
            const int32_t bottom = pitch(table_[size_t(first_)]);
            while (p >= bottom && p - 12 >= 1)
                p -= 12;
            setPitch(table_[size_t(last_)], p);
            std::rotate(table_.begin(), table_.begin() + count_ - 1, table_.begin() + count_);
        }
    }
    // With kInvert the pattern is mirrored at a turn, so this has to compare with the direction
    // held before the range check.
    if (direction_ != before && (state.mode & ArpSharedState::kInvert))
        state.reversePattern();
    patternPosition_ = 0;
    return has;
}

// Tests whether the next inversion would leave the range. True means the table was folded back to
// its starting octave and the inversion is to be skipped; false lets it go ahead, perhaps in a
// direction just turned. With 60, 64, 67 going up, 60 would become 72: upper_ 72 allows it, while
// upper_ 70 turns the direction and 67 drops to 55 instead.
bool ArpEngine::rangeCheckFolds()
{
    const uint32_t mode = owner_.arpState(isPlayed_).mode;
    const int32_t lo = pitch(table_[size_t(first_)]) & 0x7F;
    const int32_t hi = pitch(table_[size_t(last_)]) & 0x7F;
    if (direction_ == 1) {
        int32_t x = lo;
        while (x < hi)
            x += 12;
        if (x <= upper_)
            return false;
        if (mode & ArpSharedState::kUpOnly) {
            lowerWhileAbove(lower_ + 11);
            sortTable();
            return true;
        }
        direction_ = 0;
        return false;
    }
    int32_t x = hi;
    while (x > lo)
        x -= 12;
    if (x >= lower_)
        return false;
    if (mode & ArpSharedState::kDownOnly) {
        // Brings every entry into the top octave of the range, upper_ - 11 to upper_, as far as it
        // lies below it.
        for (int32_t i = 0; i < count_; ++i) {
            int32_t p = pitch(table_[size_t(i)]) & 0x7F;
            while (p <= upper_ - 12)
                p += 12;
            setPitch(table_[size_t(i)], p);
        }
        sortTable();
        return true;
    }
    direction_ = 1;
    return false;
}

// Plays the entry at walkIndex_ and moves one place on. The range is tested before playing, so an
// entry found outside it folds or turns the table first and another note may sound in its place.
bool ArpEngine::walkNote(int32_t& notePitch, int32_t& noteVelocity)
{
    if (count_ <= 0)
        return false;
    const uint32_t mode = owner_.arpState(isPlayed_).mode;
    const bool upOnly = mode & ArpSharedState::kUpOnly;
    const bool downOnly = mode & ArpSharedState::kDownOnly;
    walkIndex_ = int16_t(std::clamp<int32_t>(walkIndex_, 0, count_ - 1));
    const int32_t i = walkIndex_;
    const int32_t p = pitch(table_[size_t(i)]);
    if (p < lower_) {
        if (downOnly) {
            if (upper_ - 11 < 116)
                raiseWhileBelow(upper_ - 11);
            sortTable();
            walkIndex_ = int16_t(count_ - 1);
        } else if (!upOnly) {
            // Turns upwards past the note just played. With 48, 52, 55 and lower_ 50, reaching 48
            // gives b = 53; 48 and 52 rise an octave, the sorted table is 55, 60, 64, and the walk
            // goes on from 55 without repeating 52.
            const int32_t b = i + 1 < count_ ? pitch(table_[size_t(i + 1)]) + 1 : pitch(table_[0]) + 13;
            raiseWhileBelow(b);
            sortTable();
            direction_ = 1;
            walkIndex_ = 0;
        }
    } else if (p > upper_) {
        if (upOnly) {
            lowerWhileAbove(lower_ + 11, 1);
            sortTable();
            walkIndex_ = 0;
        } else if (!downOnly) {
            const int32_t a = i - 1 > 0 ? pitch(table_[size_t(i - 1)]) - 1 : pitch(table_[size_t(count_ - 1)]) - 13;
            lowerWhileAbove(a, 1);
            sortTable();
            direction_ = 0;
            walkIndex_ = int16_t(count_ - 1);
        }
    }
    const NoteVector& entry = table_[size_t(walkIndex_)];
    notePitch = pitch(entry);
    noteVelocity = velocity(entry);
    const bool has = notePitch > 0;
    walkIndex_ = int16_t(walkIndex_ + (direction_ == 1 ? 1 : -1));
    if (walkIndex_ < 0 || walkIndex_ >= count_) {
        // Across the table's end: the walk goes on an octave further.
        walkIndex_ = direction_ == 1 ? int16_t(0) : int16_t(count_ - 1);
        const int32_t octave = direction_ == 1 ? 12 : -12;
        for (int32_t k = 0; k < count_; ++k) {
            const int32_t moved = pitch(table_[size_t(k)]) + octave;
            // An entry whose octave would leave 1..127 stays put while the others move.
            if (moved >= 1 && moved <= 127)
                setPitch(table_[size_t(k)], moved);
        }
    }
    return has;
}

// Picks an entry and an octave offset separately, then folds the sum into the limits. With limits
// 60..84 there are three octaves: entry 67 with offset 2 makes 91, which is 7 too high, and (7 +
// 11) / 12 = 1 octave down gives 79.
bool ArpEngine::randomNote(int32_t& notePitch, int32_t& noteVelocity)
{
    if (count_ <= 0)
        return false;
    const int32_t octaves = std::max(1, (upper_ - lower_) / 12 + 1);
    // The draw is read as signed, so the remainder can be negative; abs() brings it back to
    // 0..octaves - 1.
    const int32_t r1 = std::abs(int32_t(int16_t(owner_.arpRandom())) % octaves);
    const int32_t r2 = std::abs(int32_t(int16_t(owner_.arpRandom())) % count_);
    const NoteVector& entry = table_[size_t(r2)];
    int32_t p = pitch(entry) + 12 * r1;
    if (p > upper_)
        p -= 12 * ((p - upper_ + 11) / 12);
    if (p < lower_)
        p += 12 * ((lower_ - p + 11) / 12);
    notePitch = p;
    noteVelocity = velocity(entry);
    return p > 0 && p <= 127;
}

} // namespace lumetra
