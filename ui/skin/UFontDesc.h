#pragma once
// Font descriptions: every installed font family (and the alias names of the raster layer)
// as a named UFont, so that skins and documents refer to fonts by name.

#include "ui/draw/UFont.h"

#include <vector>

namespace lumetra {

class UFontDesc : public UFont {
    LUMETRA_DECLARE_CLASS(UFontDesc, UFont)
public:
    UFontDesc() = default;
    // Size 12, plain, transparent, factor 1, black; font and description name both `name`.
    UFontDesc(int16_t number, const char* name);
    CmObject* clone() const override { return new UFontDesc(*this); }
    // Byte-wise by name; -1 against an object that is no UFont.
    int32_t compare(const CmObject* other) const override;
    bool isEqual(const CmObject* other) const override;
    // uint32 family number, then the description name.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    CmStr descriptionName;
};

// The table, filled and sorted on first use.
int32_t countFontDescs();
const UFontDesc* fontDescAt(int32_t index);
// Exact name first, then the first description (in sorted order) whose name occurs inside
// the text.
const UFontDesc* lookupFontDesc(const char* name);
const UFontDesc* findFontDescExact(const char* name);
// 0 when no description has the font's name.
int32_t indexOfFontDesc(const UFont& font);
int32_t indexOfFontName(const char* name);
const UFontDesc* getDefaultFontDesc();
// Null means the default; added once; its index in the used list (-1 without a default).
int32_t useFontDesc(const UFontDesc* desc);
int32_t useFont(const UFont& font);
int32_t useFontName(const char* name);
void clearUsedFonts();
const std::vector<const UFontDesc*>& getUsedFonts();
// Tests: the table is filled again on next use.
void resetFontDescTable();

void registerFontDescClasses();

} // namespace lumetra
