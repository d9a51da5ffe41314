/*
 * Compares, stores and loads the staff records, and works out the voices and staves of a
 * Polyphonic. Each record has two stored forms: a bare sequence of values in an archive stream,
 * where write and read must agree on order and width, and named attributes, where save and load
 * must agree on the keys. Stream reading fills a temporary first, so a failed read leaves the
 * record as it was. The Polyphonic presets are shared by the whole program and are filled when the
 * classes are registered.
 */
#include "score/data/StaffSettings.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lumetra {

namespace {

// Null for a null or a record of another class, which makes each isEqual below answer false
// instead of casting wrongly.
template <class T>
const T* sameClass(const CmObject* other)
{
    return other && other->isA(T::typeNames.name) ? static_cast<const T*>(other) : nullptr;
}

} // namespace

// --- key and clef ----------------------------------------------------------------------------

bool StaffKeyClefAttrib::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<StaffKeyClefAttrib>(other);
    return o && o->upperKey == upperKey && o->lowerKey == lowerKey && o->upperClef == upperClef &&
           o->lowerClef == lowerClef && o->flags == flags;
}

// The stream holds no names or version, only five 16-bit values in this order. Adding, moving or
// widening one here needs the same change in read, and data already stored would no longer fit.
bool StaffKeyClefAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(upperKey) && s->writeInt16(lowerKey) && s->writeInt16(upperClef) &&
           s->writeInt16(lowerClef) && s->writeInt16(flags);
}

bool StaffKeyClefAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // Read into a temporary: if the stream ends after the second key, the record keeps its old
    // keys and clefs rather than a mixture.
    StaffKeyClefAttrib in;
    if (!s || !s->readInt16(in.upperKey) || !s->readInt16(in.lowerKey) || !s->readInt16(in.upperClef) ||
        !s->readInt16(in.lowerClef) || !s->readInt16(in.flags))
        return false;
    // Only the record's own fields are taken over; the shared-object part of the temporary is left
    // alone.
    upperKey = in.upperKey;
    lowerKey = in.lowerKey;
    upperClef = in.upperClef;
    lowerClef = in.lowerClef;
    flags = in.flags;
    return true;
}

// The key texts are part of the stored format. Renaming one here or in loadAttributes alone would
// cut the value off from its reader.
bool StaffKeyClefAttrib::saveAttributes(FAttributes& a)
{
    a.setInt("Upper Key", upperKey);
    a.setInt("Lower Key", lowerKey);
    a.setInt("Upper Clef", upperClef);
    a.setInt("Lower Clef", lowerClef);
    a.setInt("Flags", flags);
    return true;
}

bool StaffKeyClefAttrib::loadAttributes(FAttributes& a)
{
    a.getInt16("Upper Key", upperKey);
    a.getInt16("Lower Key", lowerKey);
    a.getInt16("Upper Clef", upperClef);
    a.getInt16("Lower Clef", lowerClef);
    a.getInt16("Flags", flags);
    return true;
}

// --- quantize --------------------------------------------------------------------------------

void initStaffQuantize(StaffQuantize& quantize) { quantize = StaffQuantize(); }

bool StaffQuantizeAttrib::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<StaffQuantizeAttrib>(other);
    return o && o->quantize.notes == quantize.notes && o->quantize.rests == quantize.rests &&
           o->quantize.flags == quantize.flags;
}

// Two 16-bit lengths and then 32-bit flags; the flags are wider here than in the other records.
bool StaffQuantizeAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(quantize.notes) && s->writeInt16(quantize.rests) && s->writeInt32(quantize.flags);
}

bool StaffQuantizeAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    StaffQuantize in;
    if (!s || !s->readInt16(in.notes) || !s->readInt16(in.rests) || !s->readInt32(in.flags))
        return false;
    // StaffQuantize is a plain value with no shared-object base, so it can be assigned whole.
    quantize = in;
    return true;
}

bool StaffQuantizeAttrib::saveAttributes(FAttributes& a)
{
    // For readers that need the resolution the lengths are in; this reader knows it.
    a.setInt("PPQ", kTicksPerQuarter);
    // Lengths are in ticks of kTicksPerQuarter: the default 120 is 120 / 480, a quarter of a
    // quarter note, thus a sixteenth.
    a.setInt("Notes", quantize.notes);
    a.setInt("Rests", quantize.rests);
    a.setInt("Flags", quantize.flags);
    return true;
}

bool StaffQuantizeAttrib::loadAttributes(FAttributes& a)
{
    a.getInt16("Notes", quantize.notes);
    a.getInt16("Rests", quantize.rests);
    a.getInt32("Flags", quantize.flags);
    return true;
}

// --- drums -----------------------------------------------------------------------------------

bool StaffDrumAttrib::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<StaffDrumAttrib>(other);
    return o && o->singleLowerPitch == singleLowerPitch && o->singleUpperPitch == singleUpperPitch &&
           o->flags == flags && o->fixedUp == fixedUp && o->fixedDown == fixedDown;
}

// The two single pitches take one signed byte each, while the fixed values take 16 bits and may be
// negative, as the default fixedUp of -12 is.
bool StaffDrumAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt8(singleLowerPitch) && s->writeInt8(singleUpperPitch) && s->writeInt16(flags) &&
           s->writeInt16(fixedUp) && s->writeInt16(fixedDown);
}

bool StaffDrumAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    StaffDrumAttrib in;
    if (!s || !s->readInt8(in.singleLowerPitch) || !s->readInt8(in.singleUpperPitch) || !s->readInt16(in.flags) ||
        !s->readInt16(in.fixedUp) || !s->readInt16(in.fixedDown))
        return false;
    singleLowerPitch = in.singleLowerPitch;
    singleUpperPitch = in.singleUpperPitch;
    flags = in.flags;
    fixedUp = in.fixedUp;
    fixedDown = in.fixedDown;
    return true;
}

bool StaffDrumAttrib::saveAttributes(FAttributes& a)
{
    a.setInt("Single Lower Pitch", singleLowerPitch);
    a.setInt("Single Upper Pitch", singleUpperPitch);
    a.setInt("Flags", flags);
    a.setInt("Fixed Up", fixedUp);
    a.setInt("Fixed Down", fixedDown);
    return true;
}

bool StaffDrumAttrib::loadAttributes(FAttributes& a)
{
    a.getInt8("Single Lower Pitch", singleLowerPitch);
    a.getInt8("Single Upper Pitch", singleUpperPitch);
    // Values are asked for by name, so the order here need not follow saveAttributes.
    a.getInt16("Fixed Up", fixedUp);
    a.getInt16("Fixed Down", fixedDown);
    a.getInt16("Flags", flags);
    return true;
}

// --- size ------------------------------------------------------------------------------------

bool StaffSizeAttrib::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<StaffSizeAttrib>(other);
    return o && o->system == system && o->numLines == numLines && o->linespace == linespace;
}

// Writes the stored values, not the limited ones the shown functions answer: a system of 300 shows
// as 250 but is written as 300.
bool StaffSizeAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(system) && s->writeInt16(numLines) && s->writeInt16(linespace);
}

bool StaffSizeAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    StaffSizeAttrib in;
    if (!s || !s->readInt16(in.system) || !s->readInt16(in.numLines) || !s->readInt16(in.linespace))
        return false;
    system = in.system;
    numLines = in.numLines;
    linespace = in.linespace;
    return true;
}

bool StaffSizeAttrib::saveAttributes(FAttributes& a)
{
    a.setInt("System", system);
    a.setInt("Num Lines", numLines);
    a.setInt("Linespace", linespace);
    return true;
}

bool StaffSizeAttrib::loadAttributes(FAttributes& a)
{
    a.getInt16("System", system);
    a.getInt16("Num Lines", numLines);
    a.getInt16("Linespace", linespace);
    return true;
}

// --- instrument ------------------------------------------------------------------------------

bool StaffInstrumentAttrib::equals(const StaffInstrumentAttrib& o) const
{
    // Compares all twelve bytes, also those after the 0 that ends the list, so two records with
    // the same strings but different bytes behind them are not equal.
    return o.instrument == instrument && o.transpose == transpose && o.flags == flags &&
           std::memcmp(o.strings, strings, kStringCount) == 0;
}

bool StaffInstrumentAttrib::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<StaffInstrumentAttrib>(other);
    return o && equals(*o);
}

// Three 16-bit values and then all twelve string bytes, whatever the number of strings in use.
// Changing kStringCount would change the length of the stored record.
bool StaffInstrumentAttrib::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt16(instrument) && s->writeInt16(transpose) && s->writeInt16(flags) &&
           s->writeBytes(strings, kStringCount);
}

bool StaffInstrumentAttrib::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    StaffInstrumentAttrib in;
    if (!s || !s->readInt16(in.instrument) || !s->readInt16(in.transpose) || !s->readInt16(in.flags) ||
        !s->readBytes(in.strings, kStringCount))
        return false;
    instrument = in.instrument;
    transpose = in.transpose;
    flags = in.flags;
    std::memcpy(strings, in.strings, kStringCount);
    return true;
}

bool StaffInstrumentAttrib::saveAttributes(FAttributes& a)
{
    a.setInt("Instrument", instrument);
    a.setInt("Transpose", transpose);
    a.setInt("Flags", flags);
    a.setBinary("Strings", strings, kStringCount, true);
    return true;
}

bool StaffInstrumentAttrib::loadAttributes(FAttributes& a)
{
    a.getInt16("Instrument", instrument);
    a.getInt16("Transpose", transpose);
    // Fetched into a buffer first, so the present strings are replaced only when the stored ones
    // could be read.
    uint8_t in[kStringCount];
    if (a.getBinary("Strings", in, kStringCount))
        std::memcpy(strings, in, kStringCount);
    a.getInt16("Flags", flags);
    return true;
}

// --- polyphonic voicing ----------------------------------------------------------------------

Polyphonic::Polyphonic()
{
    // Voices 0 to 3 belong to the upper staff and 4 to 7 to the lower one. The four set here use
    // channels 0 to 3, and the rest stay at -1. `on` and the split note are still 0, so a new
    // record is in single mode although its voices are filled in.
    voices[0] = {0, kFirstVoice};
    voices[1] = {1, kSecondVoice};
    voices[4] = {2, kFirstVoice};
    voices[5] = {3, kSecondVoice};
}

// The mode is not stored as such but expressed through `on` and splitNote, from which getMode
// derives it again. A value outside the enum changes nothing.
void Polyphonic::setMode(int16_t mode)
{
    switch (mode) {
    case kSingle:
        on = 0;
        splitNote = 0;
        break;
    case kSplit:
        on = 0;
        // Keeps a split note already chosen, and 0 is replaced because it means no split: from
        // single mode the split starts at 60.
        if (splitNote == 0)
            splitNote = kDefaultSplit;
        break;
    // The split note stays, so a staff split at 48 that goes polyphonic and then back to split is
    // split at 48 again. Going through single mode loses it.
    case kPolyphonic: on = 1; break;
    default: break;
    }
}

// `on` is asked first because a polyphonic staff may still carry a split note.
int16_t Polyphonic::getMode() const { return on ? kPolyphonic : splitNote != 0 ? kSplit : kSingle; }

int16_t Polyphonic::countVoices() const
{
    // While polyphonic mode is off the voice table has no say: a new record counts one voice,
    // though four have channels. Switched on, it counts four.
    if (!on)
        return splitNote > 0 ? 2 : 1;
    int16_t used = 0;
    for (const Voice& v : voices)
        used = int16_t(used + (v.channel >= 0 ? 1 : 0));
    return used;
}

int16_t Polyphonic::countStaves() const
{
    if (!on)
        return splitNote > 0 ? 2 : 1;
    // Each half of the table stands for one staff. Preset 0 uses voices 0 and 4 and gives two
    // staves; preset 1 uses voices 0 and 1 and gives one. With no voice in use the answer is still
    // 1.
    int32_t upper = -1, lower = -1;
    scanVoices(0, 4, upper);
    scanVoices(4, 8, lower);
    return upper >= 0 && lower >= 0 ? 2 : 1;
}

// The result tells whether several voices share the range, not whether one was found; for that,
// look at firstUsed. In a new record, 4 to 8 gives firstUsed 4 and true, since voices 4 and 5 are
// used; in preset 0 it gives 4 and false.
bool Polyphonic::scanVoices(int32_t first, int32_t end, int32_t& firstUsed) const
{
    firstUsed = -1;
    int32_t used = 0;
    // The range is held to the table, so bounds outside it, or an empty range, give -1 and false.
    for (int32_t i = std::max(first, 0); i < std::min(end, kVoiceCount); ++i)
        if (voices[i].channel >= 0) {
            if (firstUsed < 0)
                firstUsed = i;
            ++used;
        }
    return used > 1;
}

namespace {

Polyphonic* presetRecords()
{
    // Made at first use and never deleted, so references from preset() stay valid. Until
    // initPolyphonicPresets has run, all three are equal to a new record.
    static Polyphonic* presets = new Polyphonic[3];
    return presets;
}

} // namespace

// An index outside 0 to 2 answers preset 2, so the reference is valid for any input.
const Polyphonic& Polyphonic::preset(int32_t index) { return presetRecords()[index < 0 || index > 2 ? 2 : index]; }

void Polyphonic::initPolyphonicPresets()
{
    Polyphonic* presets = presetRecords();
    // The constructor has already filled four voices, so the first two presets are emptied before
    // their own voices are set. Both start with voice 0 on channel 0.
    for (int32_t p = 0; p < 2; ++p) {
        for (Voice& v : presets[p].voices)
            v = Voice();
        presets[p].voices[0] = {0, kFirstVoice};
    }
    // Preset 0 is one voice on each staff, and preset 1 is two voices on the upper staff. The
    // second voice is on channel 1 in both.
    presets[0].voices[4] = {1, kFirstVoice};
    presets[1].voices[1] = {1, kSecondVoice};
    // Preset 2 is the constructor's layout, two voices on each staff.
    presets[2] = Polyphonic();
}

void Polyphonic::applyPreset(int32_t index)
{
    // Checked here because preset() would answer preset 2 for a wrong index, and the voices would
    // be overwritten with it.
    if (index < 0 || index > 2)
        return;
    const Polyphonic& from = preset(index);
    // Voices are copied one by one instead of assigning the record, which would also reset `on`
    // and the split note.
    std::copy(std::begin(from.voices), std::end(from.voices), std::begin(voices));
    optimize = from.optimize;
}

// Unused voices count too: records that differ only in the attributes of a voice with channel -1
// are not equal.
bool Polyphonic::equals(const Polyphonic& o) const
{
    return o.optimize == optimize && o.on == on && o.splitNote == splitNote &&
           std::equal(std::begin(voices), std::end(voices), std::begin(o.voices));
}

bool Polyphonic::isEqual(const CmObject* other) const
{
    const auto* o = sameClass<Polyphonic>(other);
    return o && equals(*o);
}

// Eight pairs of channel and attributes, then `on`, optimize and the split note: 8 * 2 + 1 + 1 + 2
// = 20 bytes. Unused voices are written as well, which keeps the layout fixed.
bool Polyphonic::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (!s)
        return false;
    for (const Voice& v : voices)
        if (!s->writeInt8(v.channel) || !s->writeUInt8(v.attributes))
            return false;
    return s->writeUInt8(on) && s->writeUInt8(optimize) && s->writeInt16(splitNote);
}

bool Polyphonic::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    Polyphonic in;
    if (!s)
        return false;
    for (Voice& v : in.voices)
        if (!s->readInt8(v.channel) || !s->readUInt8(v.attributes))
            return false;
    if (!s->readUInt8(in.on) || !s->readUInt8(in.optimize) || !s->readInt16(in.splitNote))
        return false;
    // Reached only after the whole record was read, so a short stream leaves voices and mode
    // untouched.
    std::copy(std::begin(in.voices), std::end(in.voices), std::begin(voices));
    optimize = in.optimize;
    // A polyphonic staff stays one: reading it as a split lost the voices at every open.
    on = in.on ? 1 : 0;
    splitNote = in.splitNote;
    return true;
}

bool Polyphonic::saveAttributes(FAttributes& a)
{
    char key[32];
    // Keys count from 1 while the table counts from 0: voices[0] is saved as "Channel 1" and
    // voices[4] as "Channel 5". The longest key has 17 characters and fits the buffer.
    for (int32_t n = 1; n <= kVoiceCount; ++n) {
        std::snprintf(key, sizeof key, "Channel %d", int(n));
        a.setInt(key, voices[n - 1].channel);
        std::snprintf(key, sizeof key, "Attributes Chan %d", int(n));
        a.setInt(key, voices[n - 1].attributes);
    }
    a.setInt("On", on);
    a.setInt("Optimize", optimize);
    a.setInt("Splitnote", splitNote);
    return true;
}

bool Polyphonic::loadAttributes(FAttributes& a)
{
    char key[32];
    for (int32_t n = 1; n <= kVoiceCount; ++n) {
        std::snprintf(key, sizeof key, "Channel %d", int(n));
        a.getInt8(key, voices[n - 1].channel);
        std::snprintf(key, sizeof key, "Attributes Chan %d", int(n));
        a.getUInt8(key, voices[n - 1].attributes);
    }
    // Goes through a local that starts from the present value, so `on` ends as 0 or 1 whatever
    // nonzero number was stored, just as in read.
    uint8_t storedOn = on;
    a.getUInt8("On", storedOn);
    a.getUInt8("Optimize", optimize);
    a.getInt16("Splitnote", splitNote);
    on = storedOn ? 1 : 0;
    return true;
}

void registerStaffSettingsClasses()
{
    // CmObject is given as the base although the C++ base is FShared, matching the class
    // declaration in the record macro.
    registerClass<StaffKeyClefAttrib>(CmObject::classRecord(), &createDefaultInstance<StaffKeyClefAttrib>);
    registerClass<StaffQuantizeAttrib>(CmObject::classRecord(), &createDefaultInstance<StaffQuantizeAttrib>);
    registerClass<StaffDrumAttrib>(CmObject::classRecord(), &createDefaultInstance<StaffDrumAttrib>);
    registerClass<StaffSizeAttrib>(CmObject::classRecord(), &createDefaultInstance<StaffSizeAttrib>);
    registerClass<StaffInstrumentAttrib>(CmObject::classRecord(), &createDefaultInstance<StaffInstrumentAttrib>);
    registerClass<Polyphonic>(CmObject::classRecord(), &createDefaultInstance<Polyphonic>);
    // Rewrites the presets in place, so running it again gives the same contents and discards
    // changes made to them.
    Polyphonic::initPolyphonicPresets();
}

} // namespace lumetra
