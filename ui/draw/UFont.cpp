/*
 * Resolves small font ids to a platform font number and a name, and manages the glyph bitmap of a
 * bitmap font. Two tables of equal length, standard and Japanese, are indexed by id; their numbers
 * are looked up on first use and shared by the fonts. A UFont takes its number and name when the
 * id is set, so a later change of language or of the tables reaches it only through another
 * setFontId.
 */
#include "ui/draw/UFont.h"

#include <cstring>
#include <string>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "platform/raster/Fonts.h"
#include "ui/draw/UBitmap.h"

namespace lumetra {

namespace {

// A row of a font table: the platform family (0 the system font; otherwise looked up by
// name on first use) and the name the font takes.
struct FontRow {
    const char* family; // null: the system font
    const char* name;
};

// Indexed by id like the tables below, so the orders must agree. The names can differ from those
// the fonts take: "System" finds id 0, whose font is then called Chicago or Osaka.
constexpr const char* kLookupNames[UFont::kStandardFontCount] = {
    "System", "Geneva", "Helvetica", "Courier", "Times", "Symbol", "Brevant Notation", "Brevant Chord Symbols",
};

// Ids 6 and 7 hold the symbol font until the start-up lookup replaces them.
constexpr FontRow kStandardRows[UFont::kStandardFontCount] = {
    {nullptr, "Chicago"}, {"Geneva", "Geneva"}, {"Helvetica", "Helvetica"},
    {"Courier", "Courier"}, {"Times", "Times"}, {"Symbol", "Symbol"},
    {"Symbol", "Brevant Notation"}, {"Symbol", "Brevant Chord Symbols"},
};
constexpr FontRow kJapaneseRows[UFont::kStandardFontCount] = {
    {nullptr, "Osaka"}, {nullptr, "Osaka"}, {nullptr, "Osaka"}, {nullptr, "Osaka"},
    {nullptr, "Osaka"}, {"Symbol", "Symbol"}, {"Symbol", "Brevant Notation"},
    {"Symbol", "Brevant Chord Symbols"},
};

struct FontNumbers {
    int16_t standard[UFont::kStandardFontCount];
    int16_t japanese[UFont::kStandardFontCount];
    FontNumbers()
    {
        for (int32_t i = 0; i < UFont::kStandardFontCount; ++i) {
            standard[i] = kStandardRows[i].family ? raster::fontNumber(kStandardRows[i].family) : 0;
            japanese[i] = kJapaneseRows[i].family ? raster::fontNumber(kJapaneseRows[i].family) : 0;
        }
    }
};

FontNumbers& numbers()
{
    // Built on the first call, so these platform lookups wait until a font number is needed.
    static FontNumbers table;
    return table;
}

std::string& pinnedLanguage()
{
    static std::string code;
    return code;
}
bool languagePinned = false;

// Ids outside the table fall back to 0, so the -1 of findFontId ends as the system font.
int32_t validId(int32_t id) { return id < 0 || id >= UFont::kStandardFontCount ? 0 : id; }

} // namespace

UFont::UFont(int32_t id, int32_t s, int16_t st, int16_t m, float f) : size(s), style(st), mode(m), factor(f)
{
    setFontId(id);
}

UFont::UFont(int16_t number, const char* n, int32_t s, int16_t st, int16_t m, float f)
    : size(s), style(st), mode(m), factor(f), fontNumber(number), name(n)
{
}

bool UFont::isJapanese()
{
    // A pinned code wins over the translator until setLanguageForTests(nullptr) lifts it.
    if (languagePinned)
        return pinnedLanguage() == "jp";
    return UTranslator::instance().isLanguage("jp");
}

void UFont::setLanguageForTests(const char* code)
{
    languagePinned = code != nullptr;
    pinnedLanguage() = code ? code : "";
}

int16_t UFont::getTableNumber(int32_t id, bool japanese)
{
    id = validId(id);
    return japanese ? numbers().japanese[id] : numbers().standard[id];
}

const char* UFont::getTableName(int32_t id, bool japanese)
{
    id = validId(id);
    return japanese ? kJapaneseRows[id].name : kStandardRows[id].name;
}

void UFont::setFontId(int32_t id)
{
    // Read once, so that number and name come from the same table.
    const bool japanese = isJapanese();
    fontNumber = getTableNumber(id, japanese);
    name = getTableName(id, japanese);
}

int32_t UFont::findFontId(const char* n)
{
    if (!n)
        return -1;
    for (int32_t i = 0; i < kStandardFontCount; ++i)
        if (std::strcmp(kLookupNames[i], n) == 0)
            return i;
    return -1;
}

void UFont::lookupNotationFonts()
{
    for (int32_t id : {int32_t(kNotationFont), int32_t(kChordSymbolFont)}) {
        const int16_t number = raster::fontNumber(kLookupNames[id]);
        // Both tables are written, so the new number serves either language; fonts made earlier
        // keep the number they had.
        numbers().standard[id] = number;
        numbers().japanese[id] = number;
    }
}

// --- UBitmapFont --------------------------------------------------------------------------

UBitmapFont::UBitmapFont() = default;

UBitmapFont::UBitmapFont(const UBitmapFont& other) : FShared()
{
    std::memcpy(values, other.values, sizeof values);
    std::memcpy(glyphTable, other.glyphTable, sizeof glyphTable);
    // Goes through the setter so that the copy holds its own reference to the shared bitmap.
    setGlyphBitmap(other.glyphs_);
}

UBitmapFont::~UBitmapFont() { setGlyphBitmap(nullptr); }

void UBitmapFont::setGlyphBitmap(UBitmap* bitmap)
{
    // Retained before the old one is released: if both are the same bitmap, releasing first could
    // destroy it.
    if (bitmap)
        bitmap->retain();
    if (glyphs_)
        glyphs_->release();
    glyphs_ = bitmap;
}

void registerFontClasses()
{
    registerClass<UFont>(CmObject::classRecord(), &createDefaultInstance<UFont>);
    registerClass<UBitmapFont>(FShared::classRecord(), &createDefaultInstance<UBitmapFont>);
}

} // namespace lumetra
