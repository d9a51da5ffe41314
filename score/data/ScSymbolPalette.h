#pragma once
// The score's notation symbols and their palette: every symbol the program offers (added at
// start-up by the files that define them), the symbol and word the user picked, the user's
// custom palette of favourite symbols and word list, kept in "Score Custom Palettes".

#include "foundation/containers/CmArray.h"
#include "foundation/object/CmObject.h"
#include "score/data/ScTextAttrib.h"

#include <cstdint>
#include <functional>

namespace lumetra {

// A prototype of a mark: the element class it makes, the score event kind it creates and the
// palette picture that shows it.
class ScSymbol : public CmObject {
    LUMETRA_DECLARE_CLASS(ScSymbol, CmObject)
public:
    ScSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id)
        : id(id), glyph(glyph), group(group), placementCode(placementCode)
    {
    }
    ScSymbol(const ScSymbol& other) = default;

    virtual const char* getElementClass() const = 0;
    virtual int16_t getEventKind() const = 0;
    // An own event (-1), or a record attached to the clicked note (2).
    virtual int16_t getInsertStyle() const { return placementCode >= 0 ? -1 : 2; }
    virtual int16_t getInsertMode() const { return placementCode >= 0 ? 3 : 1; }
    // How user palettes store the symbol: group × 65536 + glyph.
    uint32_t tag() const { return uint32_t(int32_t(group) * 65536 + glyph); }
    // The key of the search by code and type: the group shifted up, or-ed with the glyph
    // taken signed (so a negative glyph covers the group's bits).
    int32_t codeTypeKey() const { return int32_t(uint32_t(uint16_t(group)) << 16) | int32_t(glyph); }

    int32_t id = 0;
    int16_t glyph = -1;
    int16_t group = 0;
    int16_t placementCode = 0;
};

// A graphic mark: an accent, a dynamic or another symbol of the notation font.
class ScGraficSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScGraficSymbol, ScSymbol)
public:
    // The two graphic codes ('Y', 'y') that insert without a click position.
    static constexpr int16_t kFreeCodes[2] = {89, 121};
    ScGraficSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id, int16_t graphicCode)
        : ScSymbol(glyph, group, placementCode, id), graphicCode(graphicCode)
    {
    }
    ScGraficSymbol(const ScGraficSymbol& other) = default;
    CmObject* clone() const override { return new ScGraficSymbol(*this); }
    const char* getElementClass() const override { return "ScGrafic"; }
    int16_t getEventKind() const override { return 24; }
    int16_t getInsertMode() const override;

    int16_t graphicCode = 0;
};

// A text, free (placement 0 or more) or attached to a note.
class TextSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(TextSymbol, ScSymbol)
public:
    TextSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id) : ScSymbol(glyph, group, placementCode, id)
    {
    }
    TextSymbol(const TextSymbol& other) = default;
    CmObject* clone() const override { return new TextSymbol(*this); }
    const char* getElementClass() const override { return "ScTextEl"; }
    int16_t getEventKind() const override { return 3; }
    int16_t getInsertMode() const override { return 0; }

    int16_t textValues[2] = {0, 0};
};

// A slur: always placed as a slur (style 8).
class ScSlurSymbol : public ScSymbol {
    LUMETRA_DECLARE_CLASS(ScSlurSymbol, ScSymbol)
public:
    ScSlurSymbol(int16_t glyph, int16_t group, int16_t placementCode, int32_t id)
        : ScSymbol(glyph, group, placementCode, id)
    {
    }
    ScSlurSymbol(const ScSlurSymbol& other) = default;
    CmObject* clone() const override { return new ScSlurSymbol(*this); }
    const char* getElementClass() const override { return "NewSlur"; }
    int16_t getEventKind() const override { return 10; }
    int16_t getInsertStyle() const override { return 8; }

    int16_t slurValue = 0;
};

// One symbol of the user's custom palette, by tag.
class ScSymbolDesc : public CmObject {
    LUMETRA_DECLARE_CLASS(ScSymbolDesc, CmObject)
public:
    explicit ScSymbolDesc(int32_t tag = 0) : tag(tag) {}
    ScSymbolDesc(const ScSymbolDesc& other) = default;
    CmObject* clone() const override { return new ScSymbolDesc(*this); }
    bool isEqual(const CmObject* other) const override;
    // tag int32; "Tag".
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    int32_t tag = 0;
};

// One reusable word: its text (the font description's user name) and font, and whether it
// is a free text (0) or attached to a note (1).
class ScWordPaletteEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(ScWordPaletteEntry, CmObject)
public:
    ScWordPaletteEntry();
    ScWordPaletteEntry(const ScWordPaletteEntry& other) = default;
    CmObject* clone() const override { return new ScWordPaletteEntry(*this); }
    // The named font's archive form, then type int16; "Text" (a sub-tree) and "Type".
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    ScNamedFontDesc font;
    int16_t wordType = 0;
};

// The user's custom palette: owned symbol descriptions, stored as "Symbol" members.
class UserPalette : public CmArray {
    LUMETRA_DECLARE_CLASS(UserPalette, CmArray)
public:
    UserPalette();
    UserPalette(const UserPalette& other) = default;
    CmObject* clone() const override { return new UserPalette(*this); }
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

// The user's word list: owned entries, four "Untitled" ones when new, stored as "Text"
// members.
class UserText : public CmArray {
    LUMETRA_DECLARE_CLASS(UserText, CmArray)
public:
    static constexpr int32_t kDefaultWords = 4;
    UserText();
    UserText(const UserText& other) = default;
    CmObject* clone() const override { return new UserText(*this); }
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

class ScSymbolPalette : public CmObject {
    LUMETRA_DECLARE_CLASS(ScSymbolPalette, CmObject)
public:
    static constexpr const char* kFileName = "Score Custom Palettes";
    static constexpr const char* kRootTag = "ScorePalettes";
    static constexpr int32_t kGroupCount = 10;
    // A picked tag with this bit is an index into the word list.
    static constexpr uint32_t kWordTag = 0x80000000u;

    ScSymbolPalette();
    ScSymbolPalette(const ScSymbolPalette&) = delete;
    ~ScSymbolPalette() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide palette.
    static ScSymbolPalette& instance();
    static void resetForTesting();

    // Owned from then on; the first symbol of a non-zero id represents it.
    void addSymbol(ScSymbol* symbol);
    ScSymbol* findSymbol(const std::function<bool(const ScSymbol&)>& accepts) const;
    ScSymbol* findByTag(uint32_t tag) const;
    ScSymbol* findByElementClass(const char* className) const;
    ScSymbol* findByCodeAndType(int32_t key) const;
    int32_t countSymbols() const { return symbols_ ? symbols_->getCount() : 0; }
    int32_t countRepresentatives() const { return representatives_ ? representatives_->getCount() : 0; }
    ScSymbol* representative(int32_t index) const;

    ScSymbol* getCurrentSymbol() const { return currentSymbol_; }
    void setCurrentSymbol(ScSymbol* symbol) { currentSymbol_ = symbol; }
    ScWordPaletteEntry* getCurrentWord() const { return currentWord_; }
    int16_t getSymbolState(const char*) const { return 0; }
    // A reset style; with a word picked, its font and text, and true.
    bool getCurrentWordStyle(ScTextStyle& style) const;
    // A palette button's tag: a word by index (top bit) with the text symbol of its kind, or
    // a symbol by tag; then a change notice (hint 1) to the dependents. An index beyond the
    // word list picks nothing.
    void pick(uint32_t tag);
    // Appends a copy of the word to the word list (none when an entry of the same text and
    // kind is there already); its index, or -1 when it was there.
    int32_t addWord(const ScWordPaletteEntry& word);
    // Takes the entry out of the word list; picked, nothing is picked any more (the text symbol
    // stays the current symbol). False when it is not in the list.
    bool removeWord(const ScWordPaletteEntry* word);
    // A change of a value the palette depends on (the palette window's symbol buttons): the
    // value's tag is picked. Other senders are ignored.
    void update(CmObject* sender, int32_t hint) override;

    UserPalette& userPalette() { return userPalette_; }
    UserText& userText() { return userText_; }

    // "UserPalette" and "UserText", each a sub-tree; reading restores them in place.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The XML object file in the settings folder.
    bool saveFile(std::string* reason = nullptr);
    bool loadFile();

private:
    CmArray* symbols_ = nullptr;
    CmArray* representatives_ = nullptr;
    UserPalette userPalette_;
    UserText userText_;
    ScSymbol* currentSymbol_ = nullptr;
    ScWordPaletteEntry* currentWord_ = nullptr;
};

// The translated name of a palette group 0 ... 9; empty for any other.
const char* scorePaletteGroupName(int32_t group);

void registerScoreSymbolPaletteClasses();
// The settings' load and save hooks that read and write "Score Custom Palettes" (registration
// adds them once; a settings store reset for a test drops them).
void addScorePaletteSettingsHooks();

} // namespace lumetra
