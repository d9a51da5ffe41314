/*
 * Converts between ticks and seconds for a tempo line with at most one tempo change, or for one
 * fixed tempo that overrides the line while fixed mode is on. The change is kept as a tick
 * position, and its time in seconds is worked out from the first tempo on each use. Setters mark
 * the map as changed, while loading, through assignChecked, clears that mark. Tempos are checked
 * before they are stored, so the conversions divide by them without a test.
 */
#include "transport/TTempoMap.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <cmath>

namespace lumetra {

namespace {

// Seconds of `ticks` at a tempo, and back.
double secondsAt(double ticks, double bpm) { return ticks * 60.0 / (TTempoMap::kTicksPerQuarter * bpm); }
// At 120 bpm, 1 second gives 1 x 480 x 120 / 60 = 960 ticks.
double ticksAt(double seconds, double bpm) { return seconds * TTempoMap::kTicksPerQuarter * bpm / 60.0; }

} // namespace

TTempoMap::TTempoMap(double bpm)
{
    if (!isTempo(bpm))
        bpm = 120.0;
    // All three start equal, so turning fixed mode on before a fixed tempo is set does not alter
    // the tempo.
    tempo_ = fixedTempo_ = changeTempo_ = bpm;
}

TTempoMap::TTempoMap(const TTempoMap& other)
    : TInterfaceObject(other), tempo_(other.tempo_), fixedTempo_(other.fixedTempo_),
      fixedMode_(other.fixedMode_), changeTicks_(other.changeTicks_),
      changeTempo_(other.changeTempo_), changed_(other.changed_)
{
}

// Not-a-number fails both comparisons and is refused like a tempo out of range.
bool TTempoMap::isTempo(double bpm) { return bpm >= kMinTempo && bpm <= kMaxTempo; }

double TTempoMap::getTempoAtTicks(double ticks) const
{
    if (fixedMode_)
        return fixedTempo_;
    // The new tempo holds from the change position itself, not from the tick after it.
    return hasTempoChange() && ticks >= changeTicks_ ? changeTempo_ : tempo_;
}

double TTempoMap::getTempoAt(double seconds) const
{
    if (fixedMode_)
        return fixedTempo_;
    // Everything before the change runs at the first tempo, so that tempo alone gives the second
    // at which the change falls.
    return hasTempoChange() && seconds >= secondsAt(changeTicks_, tempo_) ? changeTempo_ : tempo_;
}

double TTempoMap::ticksToSeconds(double ticks) const
{
    if (fixedMode_)
        return secondsAt(ticks, fixedTempo_);
    if (!hasTempoChange() || ticks < changeTicks_)
        return secondsAt(ticks, tempo_);
    // With 120 bpm and a change to 60 at tick 960, tick 1440 lies at 1 s for the first 960 ticks
    // plus 1 s for the other 480, so at 2 s.
    return secondsAt(changeTicks_, tempo_) + secondsAt(ticks - changeTicks_, changeTempo_);
}

double TTempoMap::secondsToTicks(double seconds) const
{
    if (fixedMode_)
        return ticksAt(seconds, fixedTempo_);
    if (!hasTempoChange())
        return ticksAt(seconds, tempo_);
    // The inverse of ticksToSeconds must split at the same point: in the example there, 2 s is 1 s
    // past the change and gives 960 + 480 = 1440 ticks.
    double changeSeconds = secondsAt(changeTicks_, tempo_);
    if (seconds < changeSeconds)
        return ticksAt(seconds, tempo_);
    return changeTicks_ + ticksAt(seconds - changeSeconds, changeTempo_);
}

// Accepted in either mode, but the conversions use it only while fixed mode is on.
bool TTempoMap::setFixedTempo(double bpm)
{
    if (!isTempo(bpm))
        return false;
    fixedTempo_ = bpm;
    changed_ = true;
    return true;
}

void TTempoMap::setFixedMode(bool on)
{
    fixedMode_ = on;
    changed_ = true;
}

bool TTempoMap::setTempo(double bpm)
{
    if (!isTempo(bpm))
        return false;
    // A change keeps its tick, so its time moves: tick 960 falls at 1 s with 120 bpm and at 2 s
    // with 60.
    tempo_ = bpm;
    changed_ = true;
    return true;
}

bool TTempoMap::setTempoChange(double ticks, double bpm)
{
    // The negated test also refuses a position that is not a number. Position 0 is allowed and
    // leaves the first tempo to negative ticks.
    if (!(ticks >= 0.0 && std::isfinite(ticks)) || !isTempo(bpm))
        return false;
    changeTicks_ = ticks;
    changeTempo_ = bpm;
    changed_ = true;
    return true;
}

void TTempoMap::clearTempoChange()
{
    // -1 is the mark for no change, which assignChecked compares exactly. The old change tempo
    // stays behind, unused.
    changeTicks_ = -1.0;
    changed_ = true;
}

// Checks everything before the first store, so a refused record leaves the map as it was.
bool TTempoMap::assignChecked(double tempo, double fixedTempo, bool fixedMode, double changeTicks,
                              double changeTempo)
{
    bool noChange = changeTicks == -1.0;
    if (!isTempo(tempo) || !isTempo(fixedTempo))
        return false;
    if (!noChange && !(changeTicks >= 0.0 && std::isfinite(changeTicks) && isTempo(changeTempo)))
        return false;
    tempo_ = tempo;
    fixedTempo_ = fixedTempo;
    fixedMode_ = fixedMode;
    changeTicks_ = changeTicks;
    // Without a change the stored change tempo is not checked, so it is replaced here by a valid
    // one.
    changeTempo_ = noChange ? tempo : changeTempo;
    // Loaded values are the starting state, not an edit.
    changed_ = false;
    return true;
}

// Stored form: tempo, fixed tempo, fixed mode, change position (-1: none), change tempo.
bool TTempoMap::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeDouble(tempo_) && stream->writeDouble(fixedTempo_) &&
           stream->writeBool(fixedMode_) && stream->writeDouble(changeTicks_) &&
           stream->writeDouble(changeTempo_);
}

bool TTempoMap::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double tempo, fixedTempo, changeTicks, changeTempo;
    bool fixedMode;
    if (!stream || !stream->readDouble(tempo) || !stream->readDouble(fixedTempo) ||
        !stream->readBool(fixedMode) || !stream->readDouble(changeTicks) ||
        !stream->readDouble(changeTempo))
        return false;
    return assignChecked(tempo, fixedTempo, fixedMode, changeTicks, changeTempo);
}

bool TTempoMap::saveAttributes(FAttributes& attributes)
{
    attributes.setFloat("Tempo", tempo_);
    attributes.setFloat("Fixed Tempo", fixedTempo_);
    attributes.setInt("Fixed Mode", fixedMode_ ? 1 : 0);
    // The two change keys are left out when there is no change, and loadAttributes takes their
    // absence to mean just that.
    if (hasTempoChange()) {
        attributes.setFloat("Change Position", changeTicks_);
        attributes.setFloat("Change Tempo", changeTempo_);
    }
    return true;
}

bool TTempoMap::loadAttributes(FAttributes& attributes)
{
    double tempo, fixedTempo, changeTicks = -1.0, changeTempo = 0.0;
    int64_t fixedMode = 0;
    if (!attributes.getDouble("Tempo", tempo))
        return false;
    // A record without a fixed tempo gets the main tempo, already read above.
    if (!attributes.getDouble("Fixed Tempo", fixedTempo))
        fixedTempo = tempo;
    attributes.getInt64("Fixed Mode", fixedMode);
    // A position that is present must be readable, not negative and come with a tempo; a written
    // -1 is refused here, unlike in the binary form.
    if (attributes.contains("Change Position") &&
        (!attributes.getDouble("Change Position", changeTicks) ||
         !attributes.getDouble("Change Tempo", changeTempo) || changeTicks < 0.0))
        return false;
    return assignChecked(tempo, fixedTempo, fixedMode != 0, changeTicks, changeTempo);
}

void registerTempoMapClasses()
{
    registerClass<TTempoMap>(FThreadShared::classRecord(), &createDefaultInstance<TTempoMap>,
                             TTempoMap::kStoredVersion);
}

} // namespace lumetra
