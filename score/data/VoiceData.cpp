/*
 * Holds the settings of one staff as a value that moves between a staff's track, binary and tree
 * storage, and shared presets. Settings come in through loadFromStaff, read or loadAttributes, and
 * go back to a track through applyToStaff as a series of commands. The same overloaded field
 * copies serve assignment and loading from a staff. A preset is laid over existing settings with
 * assignTransposed, which relies on the key arithmetic at the top to carry the staff's own keys
 * along. Registration comes first: classes, then the names storage may hold, then the initializer
 * that makes the defaults.
 */
#include "score/data/VoiceData.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "score/data/ScAttribCommands.h"
#include "score/data/StaffAttributeAccess.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

// --- key codes -------------------------------------------------------------------------------

// A code outside the sixteen (a damaged record) is C major: the signed key stays within -7..7.
int16_t toSignedKey(int16_t code)
{
    // Code 8 is the flat form of no accidentals, so it becomes 0 like code 0. Codes 9 to 15 turn
    // negative: 10 gives -(10 - 8) = -2, two flats.
    if (code < 0 || code > 15 || code == 8)
        return 0;
    return code < 8 ? code : int16_t(-(code - 8));
}

// Zero maps to 0, so code 8 does not survive a round trip through the signed form. Two flats, -2,
// become 2 + 8 = 10.
int16_t toKeyCode(int16_t signedKey) { return signedKey >= 0 ? signedKey : int16_t(-signedKey + 8); }

// Each fifth upwards adds one sharp, so the semitone shift is first turned into a number of
// fifths. C major moved by 2 semitones needs n = 2 (14 % 12 = 2) and gets two sharps. D major, key
// 2, moved by 1 needs n = 7, giving 9, which folds to -3: three flats, code 11.
int16_t transposeKey(int16_t key, int16_t newTranspose, int16_t oldTranspose, bool signedForm)
{
    const int16_t d = int16_t(newTranspose - oldTranspose);
    // The remainder of a negative number is negative in C++, so a shift of -1 becomes 11 here.
    // Without this the search below would never meet r.
    int32_t r = d % 12;
    if (r < 0)
        r += 12;
    // The steps of a fifth (7 semitones) that reach r; every r has one below 12.
    int32_t n = 0;
    // 7 and 12 share no factor, so n from 0 to 11 runs through all twelve remainders and the loop
    // ends.
    while ((7 * n) % 12 != r)
        ++n;
    int32_t v = (signedForm ? key : toSignedKey(key)) + n;
    // Twelve fifths return to the same pitch, so subtracting 12 swaps sharps for the equivalent
    // flats. No lower bound is needed for a key within -7..7, because n is never negative.
    while (v > 7)
        v -= 12;
    return signedForm ? int16_t(v) : toKeyCode(int16_t(v));
}

// --- VoiceData -------------------------------------------------------------------------------

VoiceData::VoiceData(const VoiceData& other) : FShared(other) { *this = other; }

namespace {

// Field by field: the embedded records' own counts stay theirs.
void copyFields(StaffQuantizeAttrib& to, const StaffQuantizeAttrib& from) { to.quantize = from.quantize; }

void copyFields(StaffKeyClefAttrib& to, const StaffKeyClefAttrib& from)
{
    to.upperKey = from.upperKey;
    to.lowerKey = from.lowerKey;
    to.upperClef = from.upperClef;
    to.lowerClef = from.lowerClef;
    to.flags = from.flags;
}

void copyFields(Polyphonic& to, const Polyphonic& from)
{
    std::copy(std::begin(from.voices), std::end(from.voices), std::begin(to.voices));
    to.optimize = from.optimize;
    to.on = from.on;
    to.splitNote = from.splitNote;
}

void copyFields(StaffDrumAttrib& to, const StaffDrumAttrib& from)
{
    to.singleLowerPitch = from.singleLowerPitch;
    to.singleUpperPitch = from.singleUpperPitch;
    to.flags = from.flags;
    to.fixedUp = from.fixedUp;
    to.fixedDown = from.fixedDown;
}

void copyFields(StaffInstrumentAttrib& to, const StaffInstrumentAttrib& from)
{
    to.instrument = from.instrument;
    to.transpose = from.transpose;
    to.flags = from.flags;
    // The strings are raw bytes of fixed length, copied whole without looking for a terminator.
    std::memcpy(to.strings, from.strings, StaffInstrumentAttrib::kStringCount);
}

void copyFields(StaffSizeAttrib& to, const StaffSizeAttrib& from)
{
    to.system = from.system;
    to.numLines = from.numLines;
    to.linespace = from.linespace;
}

} // namespace

VoiceData& VoiceData::operator=(const VoiceData& other)
{
    // Copying onto itself is skipped; the object's own reference count is left alone by the field
    // copies in either case.
    if (&other == this)
        return *this;
    copyFields(quantize, other.quantize);
    copyFields(keyClef, other.keyClef);
    copyFields(polyphonic, other.polyphonic);
    copyFields(drum, other.drum);
    copyFields(instrument, other.instrument);
    copyFields(size, other.size);
    longName = other.longName;
    shortName = other.shortName;
    return *this;
}

void VoiceData::loadFromStaff(const StaffAttributeAccess& staff)
{
    copyFields(quantize, staff.quantize());
    copyFields(keyClef, staff.keyClef());
    copyFields(polyphonic, staff.polyphonic());
    copyFields(drum, staff.drum());
    copyFields(instrument, staff.instrument());
    copyFields(size, staff.size());
    // The names are cleared before the staff is asked, so a name from an earlier load cannot
    // remain when the track has none.
    longName = CmStr();
    shortName = CmStr();
    staff.longName(longName, false);
    staff.shortName(shortName, false);
}

int32_t VoiceData::applyToStaff(const StaffAttributeAccess& staff, const CommandSink& perform) const
{
    // The array is filled completely before the first command is performed, so the setters all
    // work from the staff as it was before any change. A setter that returns null contributes no
    // undo step.
    const char* undoName = tr("Staff Settings");
    // Every part, changed or not, each its own undo step.
    MSetStaffParam* commands[] = {staff.setPolyphonic(polyphonic), staff.setKeyClef(keyClef),
                                  staff.setQuantize(quantize),     staff.setDrum(drum),
                                  staff.setSize(size),             staff.setInstrument(instrument),
                                  staff.setLongName(longName.text()), staff.setShortName(shortName.text())};
    for (MSetStaffParam* command : commands)
        if (command)
            perform(command, undoName);
    return 0;
}

bool VoiceData::isEqual(const CmObject* other) const
{
    // The class test must come before the cast, and it also refuses null.
    if (!other || !other->isA("VoiceData"))
        return false;
    const auto& o = *static_cast<const VoiceData*>(other);
    // A name with no text counts as equal to an empty one, and strcmp never gets a null pointer.
    auto sameText = [](const CmStr& a, const CmStr& b) {
        return std::strcmp(a.text() ? a.text() : "", b.text() ? b.text() : "") == 0;
    };
    // Key and clef are compared field by field to leave out the two keys. Those belong to the
    // staff: after assignTransposed the settings still equal the preset they came from, even when
    // the keys differ.
    return quantize.isEqual(&o.quantize) && keyClef.upperClef == o.keyClef.upperClef &&
           keyClef.lowerClef == o.keyClef.lowerClef && keyClef.flags == o.keyClef.flags &&
           polyphonic.equals(o.polyphonic) && drum.isEqual(&o.drum) && instrument.equals(o.instrument) &&
           size.isEqual(&o.size) && sameText(longName, o.longName) && sameText(shortName, o.shortName);
}

// The order is the stored format and must match read. Writing stops at the first part that fails.
bool VoiceData::write(FArchive& archive)
{
    return polyphonic.write(archive) && keyClef.write(archive) && quantize.write(archive) && drum.write(archive) &&
           instrument.write(archive) && size.write(archive) && archive.writeString(longName) &&
           archive.writeString(shortName);
}

bool VoiceData::read(FArchive& archive)
{
    // Reading goes into a temporary, so an archive that breaks off halfway leaves this object
    // unchanged.
    VoiceData in;
    if (!in.polyphonic.read(archive) || !in.keyClef.read(archive) || !in.quantize.read(archive) ||
        !in.drum.read(archive) || !in.instrument.read(archive) || !in.size.read(archive) ||
        !archive.readString(in.longName) || !archive.readString(in.shortName))
        return false;
    *this = in;
    return true;
}

bool VoiceData::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Name (long)", longName, true);
    attributes.setString("Name (short)", shortName, true);
    return attributes.storeMember("Polyphonic", &polyphonic) && attributes.storeMember("KeyClef", &keyClef) &&
           attributes.storeMember("Quantize", &quantize) && attributes.storeMember("Drum", &drum) &&
           attributes.storeMember("Instrument", &instrument) && attributes.storeMember("Sizes", &size);
}

// A missing name keeps its present value too. The results of the restores are not looked at, so
// loading reports success even from an empty tree.
bool VoiceData::loadAttributes(FAttributes& attributes)
{
    if (const char* name = attributes.getCString("Name (long)"))
        longName = CmStr(name);
    if (const char* name = attributes.getCString("Name (short)"))
        shortName = CmStr(name);
    // A record missing from the tree keeps its values.
    attributes.restoreMember("Polyphonic", &polyphonic);
    attributes.restoreMember("KeyClef", &keyClef);
    attributes.restoreMember("Quantize", &quantize);
    attributes.restoreMember("Drum", &drum);
    attributes.restoreMember("Instrument", &instrument);
    attributes.restoreMember("Sizes", &size);
    return true;
}

int32_t VoiceData::assignTransposed(const VoiceData& other)
{
    // These three values must be saved before the assignment overwrites them. With a staff in D
    // major (2) at transposition 0 and a preset at -2, the shift of -2 becomes 10 semitones, n is
    // 10, and 2 + 10 = 12 folds to 0: C major.
    const int16_t upper = keyClef.upperKey;
    const int16_t lower = keyClef.lowerKey;
    const int16_t transpose = instrument.transpose;
    *this = other;
    keyClef.upperKey = transposeKey(upper, instrument.transpose, transpose, false);
    keyClef.lowerKey = transposeKey(lower, instrument.transpose, transpose, false);
    return 1;
}

bool VoiceData::prepareDefaults()
{
    // Objects already in the pool are kept, so running this again does not replace a user's
    // defaults or presets.
    if (!FDefaultPool::getObject(kSection, kDefaultKey, "VoiceData", 0))
        FDefaultPool::setObject(kSection, kDefaultKey, new VoiceData(), 0);
    if (!FDefaultPool::getObject(kSection, kPresetListKey, "CmLinkedList", 0)) {
        auto* list = new CmLinkedList();
        list->setOwnershipMode(CmContainer::kModeShared);
        FDefaultPool::setObject(kSection, kPresetListKey, list, 0);
    }
    return true;
}

void VoiceData::allowStoredClasses()
{
    // The default record and the preset list: without the list's class the settings file
    // that holds it would not read back at all. Its members are checked on their own.
    for (const char* name : {"VoiceData", "VoiceDataPreset", "CmLinkedList"})
        FDefaultPool::allowObjectClass(name);
    FPresetPool::allowPresetClass("VoiceData");
}

// --- VoiceDataPreset -------------------------------------------------------------------------

VoiceDataPreset::VoiceDataPreset(VoiceData* data, const char* presetName) : name(presetName), settings_(data)
{
    if (settings_)
        settings_->retain();
}

VoiceDataPreset::VoiceDataPreset(const VoiceDataPreset& other)
    : CmObject(other), name(other.name), settings_(other.settings_)
{
    // The copy points at the same settings, not a duplicate, so a change made through one preset
    // shows in the other. Each holder needs its own reference, since each destructor releases one.
    if (settings_)
        settings_->retain();
}

VoiceDataPreset::~VoiceDataPreset()
{
    if (settings_)
        settings_->release();
}

bool VoiceDataPreset::write(FArchive& archive) { return archive.writeObject(settings_, true) && archive.writeString(name); }

// The preset changes only after both the settings and the name have been read. Until then the
// reference returned by the archive belongs to this method, which has to release it on each
// failing path.
bool VoiceDataPreset::read(FArchive& archive)
{
    CmObject* object = archive.readObject("VoiceData", true);
    // A preset from elsewhere holds staff settings or nothing.
    if (object && !object->isA("VoiceData")) {
        object->release();
        return false;
    }
    CmStr inName;
    if (!archive.readString(inName)) {
        if (object)
            object->release();
        return false;
    }
    if (settings_)
        settings_->release();
    // The archive's reference passes to the preset, so there is no retain. A record without
    // settings leaves the pointer null.
    settings_ = static_cast<VoiceData*>(object);
    name = inName;
    return true;
}

void registerVoiceDataClasses()
{
    registerClass<VoiceData>(FShared::classRecord(), &createDefaultInstance<VoiceData>);
    registerClass<VoiceDataPreset>(CmObject::classRecord(), &createDefaultInstance<VoiceDataPreset>);
    VoiceData::allowStoredClasses();
    // Being a local static, the initializer is constructed once, however often registration is
    // called.
    static FInitializer start(&VoiceData::prepareDefaults, "VoiceData");
}

} // namespace lumetra
