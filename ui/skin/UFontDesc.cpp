/*
 * Keeps one table of font descriptions, built from the non-empty family names the raster layer
 * reports and sorted by name, together with the list of those in use. Lookups by name, index or
 * font go through table(), which builds the data on first need. Requests to use a font all end in
 * useFontDesc(), which hands out positions in the used list. The pointers handed out belong to the
 * table and last until resetFontDescTable().
 */
#include "ui/skin/UFontDesc.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FByteStream.h"
#include "platform/raster/Fonts.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumetra {

UFontDesc::UFontDesc(int16_t number, const char* familyName)
    : UFont(number, familyName, 12, 0, kTransparent, 1.0f), descriptionName(familyName)
{
}

int32_t UFontDesc::compare(const CmObject* other) const
{
    const auto* font = dynamic_cast<const UFont*>(other);
    if (!font)
        return -1;
    const int c = std::strcmp(name.text(), font->name.text());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool UFontDesc::isEqual(const CmObject* other) const
{
    const auto* font = dynamic_cast<const UFont*>(other);
    return font && std::strcmp(name.text(), font->name.text()) == 0;
}

bool UFontDesc::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    uint32_t number = 0;
    CmStr stored;
    // Nothing is assigned until both values are read, so a failed read leaves the object as it
    // was.
    if (!stream || !stream->readUInt32(number) || !archive.readString(stored))
        return false;
    // write() sign-extends the number and this cast cuts it back to 16 bits: -1 is stored as
    // 0xFFFFFFFF and returns as -1.
    fontNumber = int16_t(number);
    // Both names take the stored text, since comparison works on name and the exact lookup on
    // descriptionName.
    descriptionName = stored;
    name = stored;
    return true;
}

bool UFontDesc::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeUInt32(uint32_t(int32_t(fontNumber))) && archive.writeString(descriptionName);
}

namespace {

struct FontDescTable {
    // Owns the descriptions; the two members below only point into it.
    std::vector<std::unique_ptr<UFontDesc>> fonts;
    std::vector<const UFontDesc*> used;
    const UFontDesc* defaultDesc = nullptr;
};

std::unique_ptr<FontDescTable>& tableSlot()
{
    static auto* slot = new std::unique_ptr<FontDescTable>; // lives to the end of the run
    return *slot;
}

FontDescTable& table()
{
    auto& slot = tableSlot();
    if (!slot) {
        // The slot is filled before the default is looked up, because findFontDescExact() calls
        // table() again and must find it there instead of starting another build.
        slot = std::make_unique<FontDescTable>();
        for (const std::string& family : raster::fontFamilies())
            if (!family.empty())
                slot->fonts.push_back(std::make_unique<UFontDesc>(raster::fontNumber(family), family.c_str()));
        std::sort(slot->fonts.begin(), slot->fonts.end(),
                  [](const auto& a, const auto& b) { return std::strcmp(a->name.text(), b->name.text()) < 0; });
        // Stays null when no family has this name; useFontDesc(nullptr) then answers -1.
        slot->defaultDesc = findFontDescExact("Geneva");
    }
    return *slot;
}

} // namespace

int32_t countFontDescs() { return int32_t(table().fonts.size()); }

const UFontDesc* fontDescAt(int32_t index)
{
    FontDescTable& t = table();
    return index >= 0 && size_t(index) < t.fonts.size() ? t.fonts[size_t(index)].get() : nullptr;
}

const UFontDesc* findFontDescExact(const char* name)
{
    if (!name)
        return nullptr;
    for (const auto& desc : table().fonts)
        if (std::strcmp(desc->descriptionName.text(), name) == 0)
            return desc.get();
    return nullptr;
}

const UFontDesc* lookupFontDesc(const char* name)
{
    if (const UFontDesc* exact = findFontDescExact(name))
        return exact;
    if (!name)
        return nullptr;
    // An empty name is skipped because strstr finds it in every text. With no exact entry for
    // "Geneva Bold", the entry "Geneva" can still match.
    for (const auto& desc : table().fonts)
        if (!desc->descriptionName.isEmpty() && std::strstr(name, desc->descriptionName.text()))
            return desc.get();
    return nullptr;
}

int32_t indexOfFontDesc(const UFont& font)
{
    const auto& fonts = table().fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (std::strcmp(fonts[i]->name.text(), font.name.text()) == 0)
            return int32_t(i);
    return 0;
}

int32_t indexOfFontName(const char* name)
{
    // Only the name counts in the comparison, so the number 0 has no effect.
    const UFontDesc temporary(0, name ? name : "");
    return indexOfFontDesc(temporary);
}

const UFontDesc* getDefaultFontDesc() { return table().defaultDesc; }

int32_t useFontDesc(const UFontDesc* desc)
{
    FontDescTable& t = table();
    if (!desc)
        desc = t.defaultDesc;
    if (!desc)
        return -1;
    // A description used before keeps its first position, so indexes stay stable until
    // clearUsedFonts().
    auto it = std::find(t.used.begin(), t.used.end(), desc);
    if (it != t.used.end())
        return int32_t(it - t.used.begin());
    t.used.push_back(desc);
    return int32_t(t.used.size() - 1);
}

int32_t useFont(const UFont& font)
{
    for (const auto& desc : table().fonts)
        if (desc->isEqual(&font))
            return useFontDesc(desc.get());
    // A font that matches no description counts as a use of the default.
    return useFontDesc(nullptr);
}

int32_t useFontName(const char* name)
{
    const UFontDesc temporary(0, name ? name : "");
    return useFont(temporary);
}

void clearUsedFonts() { table().used.clear(); }

const std::vector<const UFontDesc*>& getUsedFonts() { return table().used; }

void resetFontDescTable() { tableSlot().reset(); }

void registerFontDescClasses() { registerClass<UFontDesc>(UFont::classRecord(), &createDefaultInstance<UFontDesc>); }

} // namespace lumetra
