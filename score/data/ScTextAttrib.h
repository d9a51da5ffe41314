#pragma once
// Score fonts and the text record. A score font is named by a font of the program's font
// table (the skin's font descriptions, which the window side installs; the command line
// has none) or by its number there. Texts take the process-wide default score font unless
// they follow one of the user's named font sets.

#include "foundation/text/CmStr.h"
#include "score/data/ScAttrib.h"

#include <cstdint>

namespace lumetra {

class CmArray;

// The fonts score texts may name. Numbers are indexes into the table.
class ScFontTable {
public:
    virtual ~ScFontTable() = default;
    virtual int32_t count() const = 0;
    // The table's own name text of the font at the index; null outside the table.
    virtual const char* nameAt(int32_t index) const = 0;
    // The index of the font of that exact name; -1 when none.
    virtual int32_t indexOf(const char* name) const = 0;
    virtual int32_t defaultIndex() const = 0;
};
// The table in use: the installed one, else none (numbers and names are then kept as
// stored, with nothing to check them against). Not owned; null uninstalls.
void setScoreFontTable(const ScFontTable* table);
const ScFontTable* getScoreFontTable();

struct ScTextStyle;

// A font description of score texts: copied by value, its name the font table's own.
class ScFontDesc : public CmObject {
    LUMETRA_DECLARE_CLASS(ScFontDesc, CmObject)
public:
    static constexpr int16_t kMinSize = 2;

    // The default score font's size, style, flags and set, and the default font's name.
    ScFontDesc();
    // Set 0; no name: the default font's.
    ScFontDesc(const char* fontName, int16_t size, int16_t style, int16_t flags);
    ScFontDesc(const ScFontDesc& other) = default;
    ScFontDesc& operator=(const ScFontDesc& other) = default;
    CmObject* clone() const override { return new ScFontDesc(*this); }

    void toStyle(ScTextStyle& style) const;
    void fromStyle(const ScTextStyle& style);

    // set, name, size, style, flags, set again (the second one stays).
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Set", "Name", "Size", "Style", "Flags".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // A name the table does not have leaves the font as it was.
    void takeFontName(const char* name);
    const char* getFontName() const { return fontName_ ? fontName_ : ""; }

    int16_t size = 0;
    int16_t style = 0;
    int16_t flags = 0;
    int16_t set = 0;

private:
    const char* fontName_ = nullptr; // the table's text, or a static empty one
};

class ScNamedFontDesc : public ScFontDesc {
    LUMETRA_DECLARE_CLASS(ScNamedFontDesc, ScFontDesc)
public:
    ScNamedFontDesc() = default;
    ScNamedFontDesc(const ScNamedFontDesc& other) = default;
    ScNamedFontDesc& operator=(const ScNamedFontDesc& other) = default;
    CmObject* clone() const override { return new ScNamedFontDesc(*this); }

    // The user's name first, then the description's form.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "User Name" and the description's keys.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    CmStr userName;
};

// The process-wide default score font; the start-up step sets it to size 10, plain.
ScFontDesc& defaultScoreFont();
void initDefaultScoreFont();
// The user's named font sets (owned entries of ScNamedFontDesc).
CmArray& namedFontSets();

// The style a score text is drawn with.
struct ScTextStyle {
    static constexpr int16_t kDefaultPageFlags = 9;

    int16_t size = 0;
    int16_t style = 0;
    int16_t flags = 0;
    int16_t set = 0;
    int16_t font = 0;
    ScCoord position;
    int16_t color = 0;
    int32_t melisma = 0;
    int16_t pageFlags = kDefaultPageFlags;
    int16_t verse = 0;
    CmStr text;
};

void initScoreTextStyle(ScTextStyle& style);
// Colour, melisma and text cleared, the font parts from the default score font; the
// position, page flags and verse stay.
bool resetScoreTextStyle(ScTextStyle& style);
// From the named font set of the style's set; false (unchanged) when none has it.
bool applyFontSet(ScTextStyle& style);

class ScTextAttrib : public ScAttrib {
    LUMETRA_DECLARE_CLASS(ScTextAttrib, ScAttrib)
public:
    static constexpr int16_t kKind = 3;

    ScTextAttrib() { initScoreTextStyle(style); }
    ScTextAttrib(const ScTextAttrib& other) = default;
    CmObject* clone() const override { return new ScTextAttrib(*this); }
    int16_t getKind() const override { return kKind; }

    // size, style, flags, set, font; the text; font again; x, y; colour, melisma, page
    // flags, verse. The position's flags are not stored.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    ScTextStyle style;
};

void registerScoreTextClasses();

} // namespace lumetra
