#pragma once
// The attribute list of a skin tag and the value forms that skin elements read and write.
// Skins come from users: every number is read in 64 bits and saturated to int32, so no
// text can overflow a field.

#include "persistence/xml/FXmlReader.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <span>
#include <vector>

namespace lumetra {

class UColor;
class UPoint;
class URect;

// The (name, value) pairs of one tag in tag order, copied from the reader's FXmlAttribute
// array.
class FXmlAttributeList {
public:
    FXmlAttributeList() = default;
    explicit FXmlAttributeList(const CmArray& attributes);

    // The value of the first pair with that name; null when missing.
    const char* get(const char* name) const;
    // Replaces the value of the first pair with that name, or appends a pair.
    void set(const char* name, const char* value);
    // A pair at the end, also when the name is there already.
    void append(const char* name, const char* value) { pairs_.emplace_back(name, value ? value : ""); }
    int32_t getCount() const { return int32_t(pairs_.size()); }
    const char* nameAt(int32_t index) const { return pairs_[size_t(index)].name.text(); }
    const char* valueAt(int32_t index) const { return pairs_[size_t(index)].value.text(); }

private:
    std::vector<FXmlAttribute> pairs_;
};

// One entry of a flags or choice table.
struct USkinKeyword {
    const char* word;
    int32_t value;
};
using USkinKeywords = std::span<const USkinKeyword>;

// "%d": optional blanks, an optional sign and digits; what follows is ignored. False when
// no digit starts the text. Saturates to int32.
bool scanSkinInt(const char*& text, int32_t& out);
// A whole "%d,%d,…" form of count integers (count at most 4); false unless all are read.
bool scanSkinInts(const char* text, int32_t* out, int32_t count);

const char* getSkinAttributeText(const FXmlAttributeList& list, const char* name);
void setSkinAttributeText(FXmlAttributeList& list, const char* name, const char* text);
void appendSkinAttributeText(FXmlAttributeList& list, const char* name, const char* text, const char* separator);
// Reads into `out` only on success.
bool getSkinIntAttribute(const FXmlAttributeList& list, const char* name, int32_t& out);
void setSkinIntAttribute(FXmlAttributeList& list, const char* name, int32_t value);
// "#" and hexadecimal digits, else "%d".
bool getSkinHexAttribute(const FXmlAttributeList& list, const char* name, int32_t& out);
void setSkinHexAttribute(FXmlAttributeList& list, const char* name, int32_t value, bool hexadecimal);
// Four integers (left, top, right, bottom); "*" stands for 2147483647.
bool getSkinRectAttribute(const FXmlAttributeList& list, const char* name, URect& out);
void setSkinRectAttribute(FXmlAttributeList& list, const char* name, const URect& rect);
// The same form read as x, y, width, height.
bool getSkinSizeAttribute(const FXmlAttributeList& list, const char* name, URect& out);
void setSkinSizeAttribute(FXmlAttributeList& list, const char* name, const URect& rect);
bool getSkinPointAttribute(const FXmlAttributeList& list, const char* name, UPoint& out);
void setSkinPointAttribute(FXmlAttributeList& list, const char* name, const UPoint& point);
// "#RRGGBB", a colour keyword, else a colour name of the current drawing scheme.
bool getSkinColorAttribute(const FXmlAttributeList& list, const char* name, UColor& out);
void setSkinColorAttribute(FXmlAttributeList& list, const char* name, const UColor& color);
FXmlAttributeList* cloneSkinAttributes(const FXmlAttributeList& list);
void copySkinAttributes(const FXmlAttributeList& from, FXmlAttributeList& to);

// Flags: every keyword found in the text (substring) ORs its value; missing gives 0.
int32_t readSkinFlags(const FXmlAttributeList& list, const char* name, USkinKeywords table);
int32_t readSkinFlagsText(const char* text, USkinKeywords table);
// The keywords of entries sharing a bit with the value, in table order, joined by "|".
void writeSkinFlags(CmStr& out, int32_t value, USkinKeywords table);
// Choice: the first entry in table order whose keyword occurs in the text; else 0.
int32_t readSkinChoice(const FXmlAttributeList& list, const char* name, USkinKeywords table);
int32_t readSkinChoiceText(const char* text, USkinKeywords table);
const char* skinChoiceWord(int32_t value, USkinKeywords table); // "" when none
// Justification with a kind's default; attachment with "all".
int32_t readSkinJustification(const FXmlAttributeList& list, const char* name, int32_t defaultValue);
void writeSkinJustification(FXmlAttributeList& list, const char* name, int32_t value, int32_t defaultValue);
int32_t readSkinAttachment(const FXmlAttributeList& list, const char* name);
void writeSkinAttachment(FXmlAttributeList& list, const char* name, int32_t value);
// Path form: "\" read as "/", written back as "\".
void readSkinPath(const FXmlAttributeList& list, const char* name, CmStr& out);
void writeSkinPath(FXmlAttributeList& list, const char* name, const CmStr& path);
// A text passed once through the translator.
void readSkinTranslated(const FXmlAttributeList& list, const char* name, CmStr& out);
void readSkinText(const FXmlAttributeList& list, const char* name, CmStr& out);

inline constexpr int32_t kSkinUnbounded = 2147483647;

} // namespace lumetra
