/*
 * Describes the fonts of score texts and stores the text record. A font description holds a name
 * from the installed font table, while a text style holds the font's number; toStyle and fromStyle
 * convert between the two. Install the table before calling initDefaultScoreFont, because the
 * default font looks up its name when it is built and new styles copy from it. Archive reads
 * change an object only when the whole record has arrived, whereas attribute loads apply key by
 * key.
 */
#include "score/data/ScTextAttrib.h"

#include "foundation/containers/CmArray.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MStoredBounds.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>
#include <string>

namespace lumetra {

namespace {

const ScFontTable*& installedTable()
{
    static const ScFontTable* table = nullptr;
    return table;
}

const char* defaultFontName()
{
    const ScFontTable* table = installedTable();
    const char* name = table ? table->nameAt(table->defaultIndex()) : nullptr;
    return name ? name : "";
}

// A known name gives its own index, an unknown one the table's default. With default 3, a name at
// index 5 gives 5 and an unknown name 3; a default of -1, or no table at all, gives 0.
int16_t fontNumberOf(const char* name)
{
    const ScFontTable* table = installedTable();
    const int32_t index = table && name ? table->indexOf(name) : -1;
    return int16_t(index >= 0 ? index : table ? std::max(table->defaultIndex(), 0) : 0);
}

// A stored font number names a font of the table; with no table there is nothing to
// check it against beyond its sign.
bool isFontNumber(int32_t number)
{
    const ScFontTable* table = installedTable();
    return number >= 0 && (!table || number < table->count());
}

// A stored size of 0 or -4 becomes 2; 12 stays 12.
int16_t atLeastMinimum(int16_t size) { return std::max(size, ScFontDesc::kMinSize); }

} // namespace

// Descriptions keep pointers to the table's name text and are not renewed here, so a replaced
// table must outlive the descriptions made with it.
void setScoreFontTable(const ScFontTable* table) { installedTable() = table; }

const ScFontTable* getScoreFontTable() { return installedTable(); }

// --- ScFontDesc ------------------------------------------------------------------------------

ScFontDesc::ScFontDesc() : fontName_(defaultFontName())
{
    // Copied at this moment; a later change of the default score font does not reach this object.
    const ScFontDesc& base = defaultScoreFont();
    size = base.size;
    style = base.style;
    flags = base.flags;
    set = base.set;
}

ScFontDesc::ScFontDesc(const char* fontName, int16_t fontSize, int16_t fontStyle, int16_t fontFlags)
    : size(fontSize), style(fontStyle), flags(fontFlags), fontName_(defaultFontName())
{
    if (fontName)
        takeFontName(fontName);
}

void ScFontDesc::takeFontName(const char* name)
{
    if (!name || !*name)
        return;
    const ScFontTable* table = installedTable();
    const int32_t index = table ? table->indexOf(name) : -1;
    // Points to the table's text, not to the caller's, which may be short-lived like the local
    // string in read(). With no table no name is accepted, and the font keeps the one it has.
    if (index >= 0)
        fontName_ = table->nameAt(index);
}

void ScFontDesc::toStyle(ScTextStyle& out) const
{
    out.size = size;
    out.style = style;
    out.flags = flags;
    out.set = set;
    // The name becomes a number here, and a name the table does not have becomes the default
    // font's number. Colour, position and text of the style are left alone.
    out.font = fontNumberOf(fontName_);
}

void ScFontDesc::fromStyle(const ScTextStyle& in)
{
    if (const ScFontTable* table = installedTable())
        if (const char* name = table->nameAt(in.font))
            fontName_ = name;
    size = in.size;
    style = in.style;
    flags = in.flags;
    set = in.set;
}

bool ScFontDesc::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(set) && archive.writeString(CmStr(getFontName())) &&
           stream->writeInt16(size) && stream->writeInt16(style) && stream->writeInt16(flags) &&
           stream->writeInt16(set);
}

bool ScFontDesc::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t firstSet = 0, inSize = 0, inStyle = 0, inFlags = 0, inSet = 0;
    CmStr name;
    // The set is stored twice: the first must be read to keep the stream in step, but its value is
    // dropped. Nothing in the object changes before all six fields have been read.
    if (!stream || !stream->readInt16(firstSet) || !readBoundedText(archive, name) || !stream->readInt16(inSize) ||
        !stream->readInt16(inStyle) || !stream->readInt16(inFlags) || !stream->readInt16(inSet))
        return false;
    takeFontName(name.text());
    size = atLeastMinimum(inSize);
    style = inStyle;
    flags = inFlags;
    set = inSet;
    return true;
}

bool ScFontDesc::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Set", set);
    attributes.setCString("Name", getFontName());
    attributes.setInt("Size", size);
    attributes.setInt("Style", style);
    attributes.setInt("Flags", flags);
    return true;
}

bool ScFontDesc::loadAttributes(FAttributes& attributes)
{
    attributes.getInt16("Set", set);
    takeFontName(attributes.getCString("Name"));
    // Only a size that was loaded is raised to the minimum; one set in code, such as 0, is not
    // touched.
    if (attributes.getInt16("Size", size))
        size = atLeastMinimum(size);
    attributes.getInt16("Style", style);
    attributes.getInt16("Flags", flags);
    return true;
}

bool ScNamedFontDesc::write(FArchive& archive) { return archive.writeString(userName) && ScFontDesc::write(archive); }

bool ScNamedFontDesc::read(FArchive& archive)
{
    CmStr name;
    // The base read changes nothing when it fails, and the user name is assigned after it, so both
    // parts change together or not at all.
    if (!readBoundedText(archive, name) || !ScFontDesc::read(archive))
        return false;
    userName = name;
    return true;
}

bool ScNamedFontDesc::saveAttributes(FAttributes& attributes)
{
    attributes.setString("User Name", userName, true);
    return ScFontDesc::saveAttributes(attributes);
}

bool ScNamedFontDesc::loadAttributes(FAttributes& attributes)
{
    attributes.getString("User Name", userName);
    return ScFontDesc::loadAttributes(attributes);
}

ScFontDesc& defaultScoreFont()
{
    // Must use the four-argument constructor: the default one calls this function and would
    // re-enter the initialisation of the static. Until initDefaultScoreFont runs, the size is 0.
    static ScFontDesc* font = new ScFontDesc(nullptr, 0, 0, 0);
    return *font;
}

void initDefaultScoreFont()
{
    ScFontDesc& font = defaultScoreFont();
    // Assigned in place, so references from defaultScoreFont() stay valid. The new description
    // looks up the default name in the table installed now.
    font = ScFontDesc(nullptr, 10, 0, 0);
}

CmArray& namedFontSets()
{
    static CmArray* sets = [] {
        auto* list = new CmArray(32, 32);
        list->setOwnershipMode(CmContainer::kModeOwned);
        return list;
    }();
    return *sets;
}

// --- Text styles -----------------------------------------------------------------------------

void initScoreTextStyle(ScTextStyle& style)
{
    // Replaces the whole style, so position, page flags and verse return to their defaults too,
    // unlike in resetScoreTextStyle.
    style = ScTextStyle();
    defaultScoreFont().toStyle(style);
}

bool resetScoreTextStyle(ScTextStyle& style)
{
    style.color = 0;
    style.melisma = 0;
    style.text = CmStr();
    defaultScoreFont().toStyle(style);
    return true;
}

bool applyFontSet(ScTextStyle& style)
{
    // Sets count from 1; a style with 0 or less follows no named set. The first entry with the
    // same number wins: for set 2 among entries of sets 1, 2, 2, the second entry is used.
    if (style.set < 1)
        return false;
    CmArray& sets = namedFontSets();
    for (int32_t i = 0; i < sets.getCount(); ++i) {
        auto* entry = dynamic_cast<ScFontDesc*>(sets.at(i));
        if (entry && entry->set == style.set) {
            entry->toStyle(style);
            return true;
        }
    }
    return false;
}

// --- ScTextAttrib ----------------------------------------------------------------------------

bool ScTextAttrib::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const ScTextStyle& s = style;
    return stream && stream->writeInt16(s.size) && stream->writeInt16(s.style) && stream->writeInt16(s.flags) &&
           stream->writeInt16(s.set) && stream->writeInt16(s.font) && archive.writeString(s.text) &&
           stream->writeInt16(s.font) && stream->writeFloat(s.position.x) && stream->writeFloat(s.position.y) &&
           stream->writeInt16(s.color) && stream->writeInt32(s.melisma) && stream->writeInt16(s.pageFlags) &&
           stream->writeInt16(s.verse);
}

bool ScTextAttrib::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // Starts from the current style so that what the record lacks, the position's flags, survives
    // the final assignment.
    ScTextStyle in = style;
    int16_t firstFont = 0, font = 0;
    if (!stream || !stream->readInt16(in.size) || !stream->readInt16(in.style) || !stream->readInt16(in.flags) ||
        !stream->readInt16(in.set) || !stream->readInt16(firstFont) || !readBoundedText(archive, in.text) ||
        !stream->readInt16(font) || !stream->readFloat(in.position.x) || !stream->readFloat(in.position.y) ||
        !stream->readInt16(in.color) || !stream->readInt32(in.melisma) || !stream->readInt16(in.pageFlags) ||
        !stream->readInt16(in.verse))
        return false;
    in.size = atLeastMinimum(in.size);
    // The second number is the one kept; one the font table does not have keeps the font.
    if (isFontNumber(font))
        in.font = font;
    style = in;
    return true;
}

bool ScTextAttrib::saveAttributes(FAttributes& attributes)
{
    const ScTextStyle& s = style;
    attributes.setInt("Size", s.size);
    attributes.setInt("Style", s.style);
    attributes.setInt("Flags", s.flags);
    attributes.setInt("Set", s.set);
    attributes.setInt("ID", s.font);
    attributes.setString("String", s.text, true);
    attributes.setFloat("x", s.position.x);
    attributes.setFloat("y", s.position.y);
    attributes.setInt("color", s.color);
    attributes.setInt("Melisma", s.melisma);
    attributes.setInt("Page Flags", s.pageFlags);
    attributes.setInt("Verse", s.verse);
    return true;
}

bool ScTextAttrib::loadAttributes(FAttributes& attributes)
{
    ScTextStyle& s = style;
    if (attributes.getInt16("Size", s.size))
        s.size = atLeastMinimum(s.size);
    attributes.getInt16("Style", s.style);
    attributes.getInt16("Flags", s.flags);
    attributes.getInt16("Set", s.set);
    // Held in a local until checked: with a table of four fonts 3 is taken, while 4 or -1 keeps
    // the font the style has.
    if (int16_t font = 0; attributes.getInt16("ID", font) && isFontNumber(font))
        s.font = font;
    // Null leaves the text as it is, but an empty stored string replaces it.
    if (const char* text = attributes.getCString("String"))
        s.text = CmStr(text);
    attributes.getFloat("x", s.position.x);
    attributes.getFloat("y", s.position.y);
    attributes.getInt16("color", s.color);
    attributes.getInt32("Melisma", s.melisma);
    attributes.getInt16("Page Flags", s.pageFlags);
    attributes.getInt16("Verse", s.verse);
    return true;
}

void registerScoreTextClasses()
{
    registerClass<ScFontDesc>(CmObject::classRecord(), &createDefaultInstance<ScFontDesc>);
    registerClass<ScNamedFontDesc>(ScFontDesc::classRecord(), &createDefaultInstance<ScNamedFontDesc>);
    registerClass<ScTextAttrib>(ScAttrib::classRecord(), &createDefaultInstance<ScTextAttrib>);
}

} // namespace lumetra
