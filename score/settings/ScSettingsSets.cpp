/*
 * Keeps the program-wide score settings as sets, each with one shared instance, default values and
 * up to two stored forms: a binary stream, where the order of the fields is the format, and named
 * attributes, where each value is found by its key. A stream read of a fixed-size set gathers into
 * locals and stores them once everything has come, otherwise the set returns to its defaults; an
 * attribute load keeps the present value of whatever is missing. The text set and the named fonts
 * are object lists and are refilled in place. Registration at the end creates the instances and
 * keeps the spacing in step with the score unit.
 */
#include "score/settings/ScSettingsSets.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "persistence/attributes/FAttributes.h"
#include "score/data/ScTextAttrib.h"
#include "score/model/AccidentalPass.h"
#include "score/model/Score.h"

#include <memory>

namespace lumetra {

namespace {

// Loads an integer attribute cut to the field's width; a missing one keeps the field.
template <class T>
void loadInt(FAttributes& attributes, const char* name, T& field)
{
    // The value is cut and not clamped: 65537 loaded into a 16-bit field becomes 1.
    int64_t value = 0;
    if (attributes.getInt64(name, value))
        field = T(value);
}

void loadFloat(FAttributes& attributes, const char* name, float& field)
{
    double value = 0.0;
    if (attributes.getDouble(name, value))
        field = float(value);
}

// Can be null, so the readers and writers below test the result before their first access.
FByteStream* streamOf(FArchive& archive) { return archive.getStream(); }

// A set whose stored form does not come whole is not half read: it goes back to its defaults.
template <class Set>
bool refuseRead(Set& set)
{
    // Always answers false, so that a reader can reset its set and report the failure in one
    // return statement.
    set.initDefaults();
    return false;
}

} // namespace

// --- ScoreSetup, ScFeatures ------------------------------------------------------------------

ScoreSetup& ScoreSetup::global()
{
    // Built on the first call and kept until the program ends; the other global() methods work the
    // same way.
    static ScoreSetup set;
    return set;
}

bool ScoreSetup::write(FArchive& archive)
{
    // The && chain stops at the first write that fails. The order of 4, 4 and 2 bytes is the
    // stored format, so read() has to take the fields in the same order and widths.
    FByteStream* s = streamOf(archive);
    return s && s->writeInt32(options) && s->writeInt32(spareIndex) && s->writeInt16(layoutCount);
}

bool ScoreSetup::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int32_t inOptions = 0, inSpare = 0;
    int16_t inCount = 0;
    if (!s || !s->readInt32(inOptions) || !s->readInt32(inSpare) || !s->readInt16(inCount))
        return refuseRead(*this);
    options = inOptions;
    // The stored index is read only to bring the stream to the next field; the set starts at -1
    // whatever it was.
    spareIndex = -1;
    layoutCount = inCount;
    return true;
}

bool ScoreSetup::initDefaults()
{
    options = 0x3401;
    spareIndex = -1;
    layoutCount = 4;
    return true;
}

ScFeatures& ScFeatures::global()
{
    static ScFeatures set;
    return set;
}

bool ScFeatures::initDefaults()
{
    mask = kMask;
    return true;
}

// --- ScStatusSet -----------------------------------------------------------------------------

ScStatusSet::ScStatusSet()
{
    // The scale of 1/16 is set here and not in initDefaults(), so a failed read that restores the
    // defaults leaves the current scale alone. The stream does not carry it; only the attributes
    // do.
    scaleNum = 1;
    scaleDenom = 16;
    initDefaults();
}

ScStatusSet& ScStatusSet::global()
{
    static ScStatusSet set;
    return set;
}

bool ScStatusSet::initDefaults()
{
    unvisible = 512;
    ruler = 4;
    tool = 0;
    snap = 0;
    quantize = 4;
    printMode = false;
    // The voice is in neither stored form. A complete read or a load leaves it as it is, and only
    // a return to the defaults sets it to 0.
    voice = 0;
    layer = 7;
    return true;
}

bool ScStatusSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    return s && s->writeInt16(unvisible) && s->writeInt16(ruler) && s->writeInt16(tool) && s->writeInt16(snap) &&
           s->writeInt16(quantize) && s->writeBool(printMode) && s->writeInt8(layer);
}

bool ScStatusSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int16_t in[5] = {};
    bool inPrint = false;
    int8_t inLayer = 0;
    if (!s)
        return refuseRead(*this);
    // The five shorts come in the order write() put them, unvisible to quantize. If the fourth is
    // missing, the first three are still only in the local array and the set takes none of them.
    for (int16_t& v : in)
        if (!s->readInt16(v))
            return refuseRead(*this);
    if (!s->readBool(inPrint) || !s->readInt8(inLayer))
        return refuseRead(*this);
    unvisible = in[0];
    ruler = in[1];
    tool = in[2];
    snap = in[3];
    quantize = in[4];
    // A window opens in edit mode, whatever was stored.
    printMode = false;
    layer = inLayer;
    return true;
}

bool ScStatusSet::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Unvisible", unvisible);
    attributes.setInt("Ruler", ruler);
    attributes.setInt("Tool", tool);
    attributes.setInt("Snap", snap);
    attributes.setInt("Quantize", quantize);
    attributes.setInt("Printmode", printMode ? 1 : 0);
    attributes.setInt("Layer", layer);
    attributes.setInt("Scale num", scaleNum);
    attributes.setInt("Scale denom", scaleDenom);
    return true;
}

bool ScStatusSet::loadAttributes(FAttributes& attributes)
{
    // Each name is looked up on its own, so a store that lacks "Scale num" still delivers the rest
    // and the scale keeps its numerator. Loading therefore has no failure to report.
    loadInt(attributes, "Unvisible", unvisible);
    loadInt(attributes, "Ruler", ruler);
    loadInt(attributes, "Tool", tool);
    loadInt(attributes, "Snap", snap);
    loadInt(attributes, "Quantize", quantize);
    loadInt(attributes, "Layer", layer);
    loadInt(attributes, "Scale num", scaleNum);
    loadInt(attributes, "Scale denom", scaleDenom);
    // The saved "Printmode" is not asked for, so the attribute form ends in edit mode just as the
    // stream form does.
    printMode = false;
    return true;
}

// --- the small sets --------------------------------------------------------------------------

ScSetSwitches& ScSetSwitches::global()
{
    static ScSetSwitches set;
    return set;
}

bool ScSetSwitches::initDefaults()
{
    bigTimesignSize = 140;
    flags = 0x01000001;
    return true;
}

bool ScSetSwitches::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    // The flags take 32 bits here, where the sets below write 16: the default 0x01000001 has bit
    // 24 set, which a 16-bit field would lose.
    return s && s->writeInt32(flags) && s->writeInt16(bigTimesignSize);
}

bool ScSetSwitches::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int32_t inFlags = 0;
    int16_t inSize = 0;
    if (!s || !s->readInt32(inFlags) || !s->readInt16(inSize))
        return refuseRead(*this);
    flags = inFlags;
    bigTimesignSize = inSize;
    return true;
}

bool ScSetSwitches::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Big Timesign Size", bigTimesignSize);
    attributes.setInt("Flags", flags);
    return true;
}

bool ScSetSwitches::loadAttributes(FAttributes& attributes)
{
    loadInt(attributes, "Big Timesign Size", bigTimesignSize);
    loadInt(attributes, "Flags", flags);
    return true;
}

ScHWHStyleSet& ScHWHStyleSet::global()
{
    static ScHWHStyleSet set;
    return set;
}

bool ScHWHStyleSet::initDefaults()
{
    // With 0 the bit ScMeasureGrid::kNoShortDotted (0x40) is clear, so a grid given these flags
    // does not refuse a dotted length below 360 on their account.
    flags = 0;
    return true;
}

bool ScHWHStyleSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    return s && s->writeInt16(flags);
}

bool ScHWHStyleSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int16_t inFlags = 0;
    if (!s || !s->readInt16(inFlags))
        return refuseRead(*this);
    flags = inFlags;
    return true;
}

bool ScHWHStyleSet::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Flags", flags);
    return true;
}

bool ScHWHStyleSet::loadAttributes(FAttributes& attributes)
{
    loadInt(attributes, "Flags", flags);
    return true;
}

ScChordSet& ScChordSet::global()
{
    static ScChordSet set;
    return set;
}

bool ScChordSet::initDefaults()
{
    major = 0x4A;
    minor = 0x4B;
    halfDim = 0x4C;
    dim = 0x4D;
    flags = 0;
    return true;
}

bool ScChordSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    // The flags go first here but last among the attributes. Only the stream depends on the order,
    // and read() follows this one.
    return s && s->writeInt16(flags) && s->writeInt8(major) && s->writeInt8(minor) && s->writeInt8(halfDim) &&
           s->writeInt8(dim);
}

bool ScChordSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int16_t inFlags = 0;
    int8_t in[4] = {};
    if (!s || !s->readInt16(inFlags))
        return refuseRead(*this);
    for (int8_t& v : in)
        if (!s->readInt8(v))
            return refuseRead(*this);
    flags = inFlags;
    major = in[0];
    minor = in[1];
    halfDim = in[2];
    dim = in[3];
    return true;
}

bool ScChordSet::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Major", major);
    attributes.setInt("Minor", minor);
    attributes.setInt("Halfdim", halfDim);
    attributes.setInt("Dim", dim);
    attributes.setInt("Flags", flags);
    return true;
}

bool ScChordSet::loadAttributes(FAttributes& attributes)
{
    loadInt(attributes, "Major", major);
    loadInt(attributes, "Minor", minor);
    loadInt(attributes, "Halfdim", halfDim);
    loadInt(attributes, "Dim", dim);
    loadInt(attributes, "Flags", flags);
    return true;
}

namespace {
// The place in the table is the index into fontSize. The texts are the stored keys, so a changed
// text no longer finds the sizes saved before.
const char* const kChordFontSizeNames[4] = {"FontSize 0", "FontSize 1", "FontSize 2", "FontSize 3"};
}

ScChordFontSet& ScChordFontSet::global()
{
    static ScChordFontSet set;
    return set;
}

bool ScChordFontSet::initDefaults()
{
    fontName = CmStr("Brevant Chord Symbols");
    const int16_t sizes[4] = {14, 10, 9, 12};
    for (int i = 0; i < 4; ++i)
        fontSize[i] = sizes[i];
    style = 0;
    return true;
}

bool ScChordFontSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    if (!s || !archive.writeString(fontName))
        return false;
    for (int16_t size : fontSize)
        if (!s->writeInt16(size))
            return false;
    return s->writeInt16(style);
}

bool ScChordFontSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    CmStr name;
    int16_t sizes[4] = {}, inStyle = 0;
    // The name is the one field of variable length and comes first; the sizes and the style can
    // only be found once it has been read whole.
    if (!s || !readBoundedText(archive, name))
        return refuseRead(*this);
    for (int16_t& size : sizes)
        if (!s->readInt16(size))
            return refuseRead(*this);
    if (!s->readInt16(inStyle))
        return refuseRead(*this);
    // Nothing can fail from here on, so the name, the sizes and the style change together.
    fontName = name;
    for (int i = 0; i < 4; ++i)
        fontSize[i] = sizes[i];
    style = inStyle;
    return true;
}

bool ScChordFontSet::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Font Name", fontName, true);
    for (int i = 0; i < 4; ++i)
        attributes.setInt(kChordFontSizeNames[i], fontSize[i]);
    attributes.setInt("Style", style);
    return true;
}

bool ScChordFontSet::loadAttributes(FAttributes& attributes)
{
    CmStr name;
    if (attributes.getString("Font Name", name))
        fontName = name;
    for (int i = 0; i < 4; ++i)
        loadInt(attributes, kChordFontSizeNames[i], fontSize[i]);
    loadInt(attributes, "Style", style);
    return true;
}

namespace {
// In the order of ScAccSet::tensions: both the saver and the loader pair name i with tension i.
const char* const kTensionNames[ScAccSet::kTensionCount] = {"Acc b9", "Acc #9", "Acc #11", "Acc b13", "Acc 7"};
}

ScAccSet& ScAccSet::global()
{
    static ScAccSet set;
    return set;
}

bool ScAccSet::initDefaults()
{
    const int8_t choices[kTensionCount] = {1, 0, 1, 1, 0};
    for (int i = 0; i < kTensionCount; ++i)
        tensions[i] = choices[i];
    mode = 2;
    // Only bit 0 is switched on and the other bits stay as they are: 0x0010 becomes 0x0011. A
    // return to the defaults therefore does not clear flags set earlier.
    flags = int16_t(flags | 0x0001);
    return true;
}

bool ScAccSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    if (!s)
        return false;
    for (int8_t t : tensions)
        if (!s->writeInt8(t))
            return false;
    return s->writeInt8(mode) && s->writeInt16(flags);
}

void ScAccSet::applyNaming() const
{
    // A working copy (a dialog's, a preset's) leaves the program's spelling alone.
    if (this == &global())
        rebuildNamingTable(tensions);
}

bool ScAccSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int8_t in[kTensionCount] = {}, inMode = 0;
    int16_t inFlags = 0;
    // Once this turns false, the && in each later step skips its read, so the remaining rounds of
    // the loop leave the stream alone.
    bool complete = s != nullptr;
    for (int8_t& t : in)
        complete = complete && s->readInt8(t);
    complete = complete && s->readInt8(inMode) && s->readInt16(inFlags);
    if (!complete) {
        // The defaults have replaced the tensions but do not touch the spelling table, so the
        // table has to be rebuilt after a failed read as well.
        refuseRead(*this);
        applyNaming();
        return false;
    }
    for (int i = 0; i < kTensionCount; ++i)
        tensions[i] = in[i];
    mode = inMode;
    flags = inFlags;
    applyNaming();
    return true;
}

bool ScAccSet::saveAttributes(FAttributes& attributes)
{
    for (int i = 0; i < kTensionCount; ++i)
        attributes.setInt(kTensionNames[i], tensions[i]);
    attributes.setInt("Mode", mode);
    attributes.setInt("Flags", flags);
    return true;
}

bool ScAccSet::loadAttributes(FAttributes& attributes)
{
    for (int i = 0; i < kTensionCount; ++i)
        loadInt(attributes, kTensionNames[i], tensions[i]);
    loadInt(attributes, "Mode", mode);
    loadInt(attributes, "Flags", flags);
    // Has to follow the loop above, since the table is built from the tensions just loaded.
    applyNaming();
    return true;
}

ScBeamSet& ScBeamSet::global()
{
    static ScBeamSet set;
    return set;
}

bool ScBeamSet::initDefaults()
{
    printBarnums = 4;
    thickBeams = 3;
    // Adds bits 3, 4 and 5 to whatever is set: 0x0001 becomes 0x0039.
    flags = int16_t(flags | 0x0038);
    return true;
}

bool ScBeamSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    // The second short is a filler, always 0. read() takes it and drops it, and without it the
    // three bytes after it would be read from the wrong place. The attribute form has no such
    // slot.
    return s && s->writeInt16(printBarnums) && s->writeInt16(0) && s->writeInt8(thickBeams) && s->writeInt16(flags);
}

bool ScBeamSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int16_t inBarnums = 0, reserved = 0, inFlags = 0;
    int8_t inThick = 0;
    if (!s || !s->readInt16(inBarnums) || !s->readInt16(reserved) || !s->readInt8(inThick) || !s->readInt16(inFlags))
        return refuseRead(*this);
    printBarnums = inBarnums;
    thickBeams = inThick;
    flags = inFlags;
    return true;
}

bool ScBeamSet::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Print Barnums", printBarnums);
    attributes.setInt("Thick Beams", thickBeams);
    attributes.setInt("Flags", flags);
    return true;
}

bool ScBeamSet::loadAttributes(FAttributes& attributes)
{
    loadInt(attributes, "Print Barnums", printBarnums);
    loadInt(attributes, "Thick Beams", thickBeams);
    loadInt(attributes, "Flags", flags);
    return true;
}

// --- object lists ----------------------------------------------------------------------------

void saveObjectList(FAttributes& attributes, const char* name, const CmArray& list)
{
    // The entries are appended under one shared name, so only their order tells them apart. The
    // count written after them tells loadObjectList how many to ask for, and it is written for an
    // empty list too.
    const int32_t count = list.getCount();
    for (int32_t i = 0; i < count; ++i)
        attributes.appendMember(name, list.at(i));
    attributes.setInt("Count", count);
}

int32_t loadObjectList(FAttributes& attributes, const char* name, CmArray& list, ScElementFactory& factory)
{
    int32_t count = 0;
    // A missing or zero count returns before the list is emptied, so the entries already there
    // stay.
    if (!attributes.getInt32("Count", count) || count <= 0)
        return 0;
    list.removeAll();
    int32_t added = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The guard holds the new object until it has been restored, so one that fails is released
        // and never reaches the list. entry.release() then hands the pointer over without lowering
        // its reference count.
        std::unique_ptr<CmObject, void (*)(CmObject*)> entry(factory.createElement(),
                                                              [](CmObject* o) { o->release(); });
        // The first failure ends the loading: with a count of 5 and a third entry that cannot be
        // restored, the list keeps two and the result is 2.
        if (!entry || !attributes.restoreNextMember(name, entry.get()))
            break;
        list.add(entry.release());
        ++added;
    }
    return added;
}

// --- ScTextSet -------------------------------------------------------------------------------

ScTextSet::ScTextSet() : list_(kEntries, 0) { list_.setOwnershipMode(CmContainer::kModeOwned); }

ScTextSet& ScTextSet::global()
{
    static ScTextSet set;
    return set;
}

bool ScTextSet::initDefaults()
{
    struct Entry {
        const char* font; // null: the default score font
        int16_t size;
        int16_t style;
        int16_t flags;
    };
    // The place in the table is the index getFontDesc() takes. The style -32768 is the 16-bit
    // value with only its top bit set.
    static constexpr Entry kDefaults[kEntries] = {
        {nullptr, 10, 2, 0x21}, {nullptr, 10, 2, 0x20}, {"Brevant Notation", 10, 0, 1},
        {nullptr, 10, 2, 3},    {nullptr, 10, -32768, 3}, {nullptr, 10, 0, 3},
        {nullptr, 14, 1, 0},    {nullptr, 10, 0, 0},     {nullptr, 12, 4, 0},
        {nullptr, 10, 0, 0},
    };
    // Emptying the list first makes a second call give the same entries again, not twice as many.
    list_.removeAll();
    for (const Entry& e : kDefaults)
        list_.add(new ScFontDesc(e.font, e.size, e.style, e.flags));
    list_.setOwnershipMode(CmContainer::kModeOwned);
    return true;
}

// Makes the plain entry, default font at size 10, that loadObjectList() restores into and fillUp()
// adds as it stands. The caller takes it over.
CmObject* ScTextSet::createElement() { return new ScFontDesc(nullptr, 10, 0, 0); }

void ScTextSet::fillUp()
{
    // Tops up a list that came short, so that each index below kEntries has an entry: three
    // missing entries are added as three plain ones. A longer list is not cut.
    while (list_.getCount() < kEntries)
        list_.add(createElement());
    list_.setOwnershipMode(CmContainer::kModeOwned);
}

bool ScTextSet::write(FArchive& archive) { return list_.write(archive); }

bool ScTextSet::read(FArchive& archive)
{
    // The list is read in place, so the old fonts are gone before it is known whether the new ones
    // come; the defaults fill the gap when they do not.
    list_.removeAll();
    if (!list_.read(archive)) {
        initDefaults();
        return false;
    }
    fillUp();
    return true;
}

bool ScTextSet::saveAttributes(FAttributes& attributes)
{
    saveObjectList(attributes, "Global Text", list_);
    return true;
}

bool ScTextSet::loadAttributes(FAttributes& attributes)
{
    loadObjectList(attributes, "Global Text", list_, *this);
    // Empty here means there was nothing before the load either, or that the first entry already
    // failed. A store without a count leaves the present fonts, and they are kept.
    if (list_.getCount() == 0)
        initDefaults();
    fillUp();
    return true;
}

// The pointer belongs to the list: it must not be released, and it is not to be kept across a
// read, a load or initDefaults(), which replace the entries.
ScFontDesc* ScTextSet::getFontDesc(int16_t index) const
{
    if (index < 0 || index >= list_.getCount())
        return nullptr;
    // A damaged file may hold something else in the list: it is no font.
    return dynamic_cast<ScFontDesc*>(list_.at(index));
}

namespace {

void fillRecord(ScFontRecord& record, const ScFontDesc& desc)
{
    record.size = desc.size;
    record.style = desc.style;
    record.flags = desc.flags;
    record.set = desc.set;
    const ScFontTable* table = getScoreFontTable();
    // -1 stands for a font that cannot be looked up because there is no font table yet.
    record.fontIndex = table ? int16_t(table->indexOf(desc.getFontName())) : int16_t(-1);
}

} // namespace

ScFontRecord& getFont(const ScTextSet& set, ScFontRecord& record, int16_t index)
{
    // For an index without a font the record comes back unchanged, so a caller can fill in its own
    // fallback beforehand.
    if (const ScFontDesc* desc = set.getFontDesc(index))
        fillRecord(record, *desc);
    return record;
}

ScFontRecord& getEffectiveFont(const ScTextSet& set, ScFontRecord& record, int16_t index)
{
    const ScFontDesc* desc = set.getFontDesc(index);
    if (!desc)
        return record;
    // A positive set number points to a named font that stands in for the entry's own values. An
    // entry with set 3 takes the first named font whose set is 3; when there is none, the loop
    // runs out and the entry's own values are used.
    if (desc->set > 0) {
        CmArray& named = namedFontSets();
        for (int32_t i = 0; i < named.getCount(); ++i) {
            auto* font = dynamic_cast<ScNamedFontDesc*>(named.at(i));
            if (font && font->set == desc->set) {
                fillRecord(record, *font);
                return record;
            }
        }
    }
    fillRecord(record, *desc);
    return record;
}

// --- ScSpacingSet ----------------------------------------------------------------------------

// Field 19 is the first number's horizontal offset; its neighbours name the others.
const char* const ScSpacingSet::kDistanceNames[kDistances] = {
    "Clef To Meas",   "Meas To Clef",  "clefToKey",       "Key To Time",       "Time To Meas",     "Chord",
    "Dot",            "Note To Acc",   "Acc To Acc",      "Add Editmode",      "Add Pagemode",     "Space At Begin",
    "Tie Top",        "Headsym Tie",   "Tie Thick",       "Slur Thick",        "Lyric",            "Key Acc To Acc",
    "Xoff 1num",      "Yoff 1num",     "Xoff 2num",       "Yoff 2num",         "Grace Extra Dst",  "Syssep X",
    "Syssep Y",       "Names X",       "Names Y",         "Between Staves",    "Short Name X",     "Short Name Y",
    "Slur Start",     "Slur Mid",      "Multi Rest Height", "Multi Rest Width", "Add Auto Space",  "Bot Spread Dist",
    "Virtfact",
};

const char* const ScSpacingSet::kWidthNames[kWidths] = {
    "Linew Default", "Linew Staves", "Linew Stems",        "Linew HelpLines",
    "Linew Endings", "Linew Text",   "Linew Thin Barline", "Linew Thick Barline",
};

ScSpacingSet& ScSpacingSet::global()
{
    static ScSpacingSet set;
    return set;
}

bool ScSpacingSet::initDefaults()
{
    // In multiples of the unit, the last the unit itself.
    static constexpr int16_t kUnits[kDistances] = {4, 4, 4, 4, 4, 2, 2, 0,  0,   8,  0, 9, 6, 6, 1, 2, 3, 1, 0,
                                                  0, 0, 0, 2, -8, -12, 0, 0, 40, 0, 0, 3, 4, 4, 32, 4, 40, 1};
    const int32_t unit = scoreUnit();
    // With a unit of 4 the first distance becomes 16 and "Between Staves" 40 * 4 = 160. The last
    // multiple is 1, so that place records the unit the others were made with. Places 9 and 10 are
    // overwritten after the loop.
    for (int32_t i = 0; i < kDistances; ++i)
        distances[i] = int16_t(kUnits[i] * unit);
    // "Add Editmode" is 24 units, "Add Pagemode" 8.
    distances[9] = int16_t(24 * unit);
    distances[10] = int16_t(8 * unit);
    for (int32_t i = 0; i < kWidths; ++i)
        widths[i] = 0.46f;
    // Places 6 and 7 are the thin and the thick barline in kWidthNames. Widths are not multiples
    // of the unit, and adaptToUnit() leaves them alone.
    widths[6] = 1.6f;
    widths[7] = 2.7f;
    return true;
}

void ScSpacingSet::adaptToUnit()
{
    const int32_t unit = scoreUnit();
    // A stored unit of 0 cannot be divided by: the distances are taken as they are.
    if (distances[kVirtfact] == 0)
        distances[kVirtfact] = int16_t(unit);
    const int32_t stored = distances[kVirtfact];
    if (stored == unit)
        return;
    // From a stored unit of 4 to a unit of 8, a distance of 160 becomes 160 * 8 / 4 = 320. The
    // division drops the remainder: 3 taken from unit 4 to 2 gives 1, and going back gives 2. The
    // loop stops before the unit's own place, which is still needed as the divisor.
    for (int32_t i = 0; i < kVirtfact; ++i)
        distances[i] = int16_t(int32_t(distances[i]) * unit / stored);
    // Recording the new unit makes a second call return early instead of scaling the distances
    // again.
    distances[kVirtfact] = int16_t(unit);
}

bool ScSpacingSet::write(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    if (!s)
        return false;
    for (int16_t d : distances)
        if (!s->writeInt16(d))
            return false;
    for (float w : widths)
        if (!s->writeFloat(w))
            return false;
    return true;
}

bool ScSpacingSet::read(FArchive& archive)
{
    FByteStream* s = streamOf(archive);
    int16_t inDistances[kDistances] = {};
    float inWidths[kWidths] = {};
    if (!s)
        return refuseRead(*this);
    for (int16_t& d : inDistances)
        if (!s->readInt16(d))
            return refuseRead(*this);
    for (float& w : inWidths)
        if (!s->readFloat(w))
            return refuseRead(*this);
    std::copy(std::begin(inDistances), std::end(inDistances), distances);
    std::copy(std::begin(inWidths), std::end(inWidths), widths);
    // The stored distances are in the unit they were saved with, so they are converted only after
    // that unit has been copied in with them.
    adaptToUnit();
    return true;
}

bool ScSpacingSet::saveAttributes(FAttributes& attributes)
{
    // "Between Staves" goes after "Short Name Y".
    for (int32_t i = 0; i < kDistances; ++i) {
        if (i == kBetweenStaves)
            continue;
        attributes.setInt(kDistanceNames[i], distances[i]);
        // Two places after "Between Staves" (27) is "Short Name Y" (29). Only the order of writing
        // changes; the loader goes by name and does not depend on it.
        if (i == kBetweenStaves + 2)
            attributes.setInt(kDistanceNames[kBetweenStaves], distances[kBetweenStaves]);
    }
    for (int32_t i = 0; i < kWidths; ++i)
        attributes.setFloat(kWidthNames[i], widths[i]);
    return true;
}

bool ScSpacingSet::loadAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < kDistances; ++i)
        loadInt(attributes, kDistanceNames[i], distances[i]);
    for (int32_t i = 0; i < kWidths; ++i)
        loadFloat(attributes, kWidthNames[i], widths[i]);
    // Waits until the whole loop is done, because the stored unit is the last distance to be
    // loaded and the others are scaled by it.
    adaptToUnit();
    return true;
}

// --- ScFontDescSaver -------------------------------------------------------------------------

ScFontDescSaver& ScFontDescSaver::global()
{
    static ScFontDescSaver saver;
    return saver;
}

CmObject* ScFontDescSaver::createElement() { return new ScNamedFontDesc(); }

bool ScFontDescSaver::write(FArchive& archive)
{
    // The default font goes first, and the named fonts are not written if it fails. read() takes
    // them in the same order.
    return defaultScoreFont().write(archive) && namedFontSets().write(archive);
}

bool ScFontDescSaver::read(FArchive& archive)
{
    // A failure here leaves the named fonts untouched, since they are emptied only afterwards.
    if (!defaultScoreFont().read(archive))
        return false;
    CmArray& named = namedFontSets();
    named.removeAll();
    // The result is held back until the end: the old entries are gone even when the read fails, so
    // ownership and the change notice are due in both cases.
    const bool ok = named.read(archive);
    named.setOwnershipMode(CmContainer::kModeOwned);
    named.changed(1);
    return ok;
}

bool ScFontDescSaver::saveAttributes(FAttributes& attributes)
{
    // Only the named fonts have an attribute form here; the default score font is carried by the
    // stream alone.
    saveObjectList(attributes, "Set", namedFontSets());
    return true;
}

bool ScFontDescSaver::loadAttributes(FAttributes& attributes)
{
    loadObjectList(attributes, "Set", namedFontSets(), *this);
    namedFontSets().changed(1);
    return true;
}

bool initScoreTextSet()
{
    // Until this has run the shared text set is an empty list, as its constructor adds no entries,
    // and getFontDesc() answers null for each index.
    ScTextSet::global().initDefaults();
    namedFontSets().setOwnershipMode(CmContainer::kModeOwned);
    return true;
}

void registerScoreSettingsClasses()
{
    // The second part of each call names the parent: the first four classes hang directly on
    // CmObject, the rest on ScSet, which is registered ahead of them.
    registerClass<ScoreSetup>(CmObject::classRecord(), &createDefaultInstance<ScoreSetup>);
    registerClass<ScFeatures>(CmObject::classRecord(), &createDefaultInstance<ScFeatures>);
    registerClass<ScSet>(CmObject::classRecord(), &createDefaultInstance<ScSet>);
    registerClass<ScStatusSet>(CmObject::classRecord(), &createDefaultInstance<ScStatusSet>);
    registerClass<ScSetSwitches>(ScSet::classRecord(), &createDefaultInstance<ScSetSwitches>);
    registerClass<ScHWHStyleSet>(ScSet::classRecord(), &createDefaultInstance<ScHWHStyleSet>);
    registerClass<ScChordSet>(ScSet::classRecord(), &createDefaultInstance<ScChordSet>);
    registerClass<ScChordFontSet>(ScSet::classRecord(), &createDefaultInstance<ScChordFontSet>);
    registerClass<ScAccSet>(ScSet::classRecord(), &createDefaultInstance<ScAccSet>);
    registerClass<ScBeamSet>(ScSet::classRecord(), &createDefaultInstance<ScBeamSet>);
    registerClass<ScTextSet>(ScSet::classRecord(), &createDefaultInstance<ScTextSet>);
    registerClass<ScSpacingSet>(ScSet::classRecord(), &createDefaultInstance<ScSpacingSet>);
    registerClass<ScFontDescSaver>(ScSet::classRecord(), &createDefaultInstance<ScFontDescSaver>);
    // The instances the program reads.
    (void)ScoreSetup::global();
    (void)ScFeatures::global();
    (void)ScStatusSet::global();
    (void)ScSetSwitches::global();
    (void)ScHWHStyleSet::global();
    (void)ScChordSet::global();
    (void)ScChordFontSet::global();
    (void)ScAccSet::global();
    (void)ScBeamSet::global();
    (void)ScSpacingSet::global();
    (void)ScFontDescSaver::global();
    // The distances are kept in the unit in force.
    addScoreUnitFollower([](uint16_t) { ScSpacingSet::global().adaptToUnit(); });
    // Being static, the initializer is set up once, however often this function is called. It
    // covers the text set, which the list of instances above leaves out.
    static FInitializer textSet(&initScoreTextSet, ScTextSet::kHookName);
}

} // namespace lumetra
