/*
 * Holds the attribute pairs of a skin tag and converts their texts to and from numbers,
 * rectangles, points, colours, keyword flags and paths. The typed readers fetch a text with get(),
 * where null means a missing attribute, and the numeric ones end in scanSkinInt(), which
 * saturates. The typed writers format a text and hand it to set(), which replaces the first pair
 * of that name. Keyword tables drive the flag and choice functions, and justification and
 * attachment add special words on top of them.
 */
#include "ui/skin/UIAttributes.h"

#include "foundation/text/UTranslatedString.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UGeometry.h"
#include "ui/draw/UScheme.h"

#include <cstring>
#include <string>

namespace lumetra {

FXmlAttributeList::FXmlAttributeList(const CmArray& attributes)
{
    // An entry that is null or of another class fails the cast and is skipped, so the list can be
    // shorter than the array.
    for (int32_t i = 0; i < attributes.getCount(); ++i)
        if (auto* pair = dynamic_cast<const FXmlAttribute*>(attributes.at(i)))
            pairs_.push_back(*pair);
}

const char* FXmlAttributeList::get(const char* name) const
{
    for (const FXmlAttribute& pair : pairs_)
        if (pair.name.compare(name) == 0)
            return pair.value.text();
    return nullptr;
}

void FXmlAttributeList::set(const char* name, const char* value)
{
    for (FXmlAttribute& pair : pairs_)
        if (pair.name.compare(name) == 0) {
            // A null value is stored as an empty text, so a null from get() can only mean that the
            // name is missing.
            pair.value = value ? value : "";
            return;
        }
    pairs_.emplace_back(name, value ? value : "");
}

namespace {

// The same characters as isspace in the C locale, but independent of the current locale and
// defined for negative char values.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

int32_t saturate(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Works on a copy of the position: text moves past the digits only on success, and on failure both
// text and out are unchanged.
bool scanSkinInt(const char*& text, int32_t& out)
{
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v <= int64_t(INT32_MAX) + 1)
            v = v * 10 + (*p - '0'); // stays far inside int64 until it saturates
    out = saturate(negative ? -v : v);
    text = p;
    return true;
}

bool scanSkinInts(const char* text, int32_t* out, int32_t count)
{
    if (!text)
        return false;
    // Values are gathered here first, so out is untouched when a later number is missing.
    int32_t values[4];
    const char* p = text;
    for (int32_t i = 0; i < count && i < 4; ++i) {
        // The comma must follow the digits directly, while blanks after it are skipped by
        // scanSkinInt(): "1, 2" is read and "1 ,2" is refused. Text after the last number is
        // ignored.
        if (i > 0 && *p++ != ',')
            return false;
        if (!scanSkinInt(p, values[i]))
            return false;
    }
    for (int32_t i = 0; i < count && i < 4; ++i)
        out[i] = values[i];
    return true;
}

const char* getSkinAttributeText(const FXmlAttributeList& list, const char* name) { return list.get(name); }

void setSkinAttributeText(FXmlAttributeList& list, const char* name, const char* text) { list.set(name, text); }

void appendSkinAttributeText(FXmlAttributeList& list, const char* name, const char* text, const char* separator)
{
    const char* old = list.get(name);
    if (!old) {
        list.set(name, text);
        return;
    }
    // The old text is copied before set() replaces the value that it points into. With "a",
    // separator "|" and "b" the result is "a|b"; a missing attribute takes the new text without a
    // separator.
    std::string joined(old);
    joined += separator ? separator : "";
    joined += text ? text : "";
    list.set(name, joined.c_str());
}

bool getSkinIntAttribute(const FXmlAttributeList& list, const char* name, int32_t& out)
{
    const char* text = list.get(name);
    return text && scanSkinInt(text, out);
}

void setSkinIntAttribute(FXmlAttributeList& list, const char* name, int32_t value)
{
    list.set(name, std::to_string(value).c_str());
}

bool getSkinHexAttribute(const FXmlAttributeList& list, const char* name, int32_t& out)
{
    const char* text = list.get(name);
    if (!text)
        return false;
    // The "#" must be the very first character; after a leading blank the text goes to the decimal
    // scan, which fails on it.
    if (*text != '#')
        return scanSkinInt(text, out);
    const char* p = text + 1;
    if (hexDigit(*p) < 0)
        return false;
    uint64_t v = 0;
    // Digits stop being added once v exceeds 32 bits, so it cannot overflow 64 bits. "#1F" gives 1
    // * 16 + 15 = 31, and "#FFFFFFFF" is saturated to INT32_MAX.
    for (; hexDigit(*p) >= 0; ++p)
        if (v <= 0xFFFFFFFFu)
            v = v * 16 + uint64_t(hexDigit(*p));
    out = v > 0x7FFFFFFFu ? INT32_MAX : int32_t(v);
    return true;
}

void setSkinHexAttribute(FXmlAttributeList& list, const char* name, int32_t value, bool hexadecimal)
{
    if (!hexadecimal) {
        setSkinIntAttribute(list, name, value);
        return;
    }
    CmStr text;
    // At least two digits are written, so 10 becomes "#0A".
    text.format("#%02X", unsigned(value));
    list.set(name, text.text());
}

namespace {

// Every "*" stands for the unbounded value.
bool readFour(const FXmlAttributeList& list, const char* name, int32_t* out)
{
    const char* text = list.get(name);
    if (!text)
        return false;
    // The stars are expanded before scanning, so scanSkinInts() needs no special case: "0,0,*,*"
    // is scanned as "0,0,2147483647,2147483647".
    std::string expanded;
    for (const char* p = text; *p; ++p)
        if (*p == '*')
            expanded += "2147483647";
        else
            expanded += *p;
    return scanSkinInts(expanded.c_str(), out, 4);
}

void writeFour(FXmlAttributeList& list, const char* name, int32_t a, int32_t b, int32_t c, int32_t d)
{
    CmStr text;
    text.format("%d,%d,%d,%d", a, b, c, d);
    list.set(name, text.text());
}

// Adds in 64 bits so that a position plus an unbounded extent can be saturated afterwards instead
// of overflowing.
int64_t sum(int32_t a, int32_t b) { return int64_t(a) + int64_t(b); }

} // namespace

bool getSkinRectAttribute(const FXmlAttributeList& list, const char* name, URect& out)
{
    int32_t v[4];
    if (!readFour(list, name, v))
        return false;
    out = URect(v[0], v[1], v[2], v[3]);
    return true;
}

void setSkinRectAttribute(FXmlAttributeList& list, const char* name, const URect& rect)
{
    writeFour(list, name, rect.left, rect.top, rect.right, rect.bottom);
}

bool getSkinSizeAttribute(const FXmlAttributeList& list, const char* name, URect& out)
{
    int32_t v[4];
    if (!readFour(list, name, v))
        return false;
    // The last two numbers are extents. "10,20,*,30" gives right = 10 + 2147483647, saturated to
    // 2147483647, and bottom = 20 + 30 = 50.
    out = URect(v[0], v[1], saturate(sum(v[0], v[2])), saturate(sum(v[1], v[3])));
    return true;
}

void setSkinSizeAttribute(FXmlAttributeList& list, const char* name, const URect& rect)
{
    // Subtracts in 64 bits, as the distance between two int32 edges may not fit in int32. Left 10
    // and right 2147483647 are written as width 2147483637, which reads back to the same right
    // edge.
    writeFour(list, name, rect.left, rect.top, saturate(int64_t(rect.right) - rect.left),
              saturate(int64_t(rect.bottom) - rect.top));
}

bool getSkinPointAttribute(const FXmlAttributeList& list, const char* name, UPoint& out)
{
    int32_t v[2];
    if (!scanSkinInts(list.get(name), v, 2))
        return false;
    out.x = v[0];
    out.y = v[1];
    return true;
}

void setSkinPointAttribute(FXmlAttributeList& list, const char* name, const UPoint& point)
{
    CmStr text;
    text.format("%d,%d", point.x, point.y);
    list.set(name, text.text());
}

bool getSkinColorAttribute(const FXmlAttributeList& list, const char* name, UColor& out)
{
    const char* text = list.get(name);
    if (!text)
        return false;
    // Direct colour forms win over scheme names, so a scheme colour is looked up only when the
    // text is no colour by itself.
    if (UColor::fromString(text, out))
        return true;
    const int32_t element = findColorElement(text);
    UScheme* scheme = UScheme::getCurrentScheme();
    if (element < 0 || !scheme)
        return false;
    out = scheme->getColor(element);
    return true;
}

void setSkinColorAttribute(FXmlAttributeList& list, const char* name, const UColor& color)
{
    CmStr text;
    UColor::toString(color, text);
    list.set(name, text.text());
}

// The caller owns the new list.
FXmlAttributeList* cloneSkinAttributes(const FXmlAttributeList& list) { return new FXmlAttributeList(list); }

void copySkinAttributes(const FXmlAttributeList& from, FXmlAttributeList& to)
{
    // Pairs are appended, not merged. Since get() returns the first match, a value already in the
    // target hides a copied one of the same name.
    for (int32_t i = 0; i < from.getCount(); ++i)
        to.append(from.nameAt(i), from.valueAt(i));
}

int32_t readSkinFlagsText(const char* text, USkinKeywords table)
{
    int32_t value = 0;
    if (text)
        for (const USkinKeyword& entry : table)
            if (std::strstr(text, entry.word))
                value |= entry.value;
    return value;
}

int32_t readSkinFlags(const FXmlAttributeList& list, const char* name, USkinKeywords table)
{
    return readSkinFlagsText(list.get(name), table);
}

void writeSkinFlags(CmStr& out, int32_t value, USkinKeywords table)
{
    out = "";
    for (const USkinKeyword& entry : table)
        if (entry.value & value) {
            if (!out.isEmpty())
                out += "|";
            out += entry.word;
        }
}

int32_t readSkinChoiceText(const char* text, USkinKeywords table)
{
    if (text)
        for (const USkinKeyword& entry : table)
            if (std::strstr(text, entry.word))
                return entry.value;
    return 0;
}

int32_t readSkinChoice(const FXmlAttributeList& list, const char* name, USkinKeywords table)
{
    return readSkinChoiceText(list.get(name), table);
}

const char* skinChoiceWord(int32_t value, USkinKeywords table)
{
    for (const USkinKeyword& entry : table)
        if (entry.value == value)
            return entry.word;
    return "";
}

namespace {

constexpr USkinKeyword kJustification[] = {{"left", 0x1}, {"right", 0x2}, {"top", 0x10}, {"bottom", 0x20}};
// The same words as for justification but with other bits, so the two tables cannot be exchanged.
constexpr USkinKeyword kAttachment[] = {{"left", 0x100}, {"top", 0x200}, {"right", 0x400}, {"bottom", 0x800}};

} // namespace

int32_t readSkinJustification(const FXmlAttributeList& list, const char* name, int32_t defaultValue)
{
    const char* text = list.get(name);
    // A missing attribute counts as centred; the default applies only to a text that is present
    // but holds no keyword.
    if (!text || std::strcmp(text, "center") == 0)
        return 0;
    const int32_t value = readSkinFlagsText(text, kJustification);
    return value ? value : defaultValue;
}

void writeSkinJustification(FXmlAttributeList& list, const char* name, int32_t value, int32_t defaultValue)
{
    CmStr text;
    // The default is written as an empty text, which the reader turns into the default again. Zero
    // needs the word "center", because an empty text would bring back the default instead.
    if (value == defaultValue)
        text = "";
    else if (value == 0)
        text = "center";
    else
        writeSkinFlags(text, value, kJustification);
    list.set(name, text.text());
}

int32_t readSkinAttachment(const FXmlAttributeList& list, const char* name)
{
    const char* text = list.get(name);
    // 0xF00 is the four attachment bits together: 0x100 + 0x200 + 0x400 + 0x800.
    if (text && std::strcmp(text, "all") == 0)
        return 0xF00;
    return readSkinFlagsText(text, kAttachment);
}

void writeSkinAttachment(FXmlAttributeList& list, const char* name, int32_t value)
{
    CmStr text;
    if (value == 0xF00)
        text = "all";
    else
        writeSkinFlags(text, value, kAttachment);
    list.set(name, text.text());
}

void readSkinPath(const FXmlAttributeList& list, const char* name, CmStr& out)
{
    readSkinText(list, name, out);
    out.replaceChar('\\', '/');
}

void writeSkinPath(FXmlAttributeList& list, const char* name, const CmStr& path)
{
    // Works on a copy, so the caller's path keeps its forward slashes.
    CmStr text(path);
    text.replaceChar('/', '\\');
    list.set(name, text.text());
}

void readSkinTranslated(const FXmlAttributeList& list, const char* name, CmStr& out)
{
    const char* text = list.get(name);
    if (!text) {
        out = "";
        return;
    }
    const CmStr english(text); // the record may answer the text it was given
    UTranslatedString translated{english.text()};
    // The result is copied into out before the translated string goes out of scope.
    out = CmStr(translated.getText());
}

void readSkinText(const FXmlAttributeList& list, const char* name, CmStr& out)
{
    const char* text = list.get(name);
    out = text ? text : "";
}

} // namespace lumetra
