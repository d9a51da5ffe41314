/*
 * Turns a byte buffer into handler calls by moving one cursor, whose byte current_ mirrors, with 0
 * standing for the end of the data. The parse loop looks at a byte or two to choose the kind of
 * token, and a reader copies that token into the scratch space of the current depth. The handler
 * then gets pointers into that space. If it calls parse again, the nested call works in the next
 * depth's space, so the handler's own strings stay intact. Readers answer false or null on
 * failure, and the first message stays in errorText_.
 */
#include "foundation/text/UXmlTokenizer.h"

#include "foundation/text/HexDigits.h"

#include <cstring>

namespace lumetra {

namespace {

struct EntityRow {
    const char* name;
    uint8_t byte;
};

// ASCII punctuation by name, then the Latin-1 names with their Mac Roman bytes; characters
// Mac Roman cannot show give 0xFF.
constexpr EntityRow kEntities[128] = {
    {"excl", '!'}, {"quot", '"'}, {"num", '#'}, {"dollar", '$'}, {"percnt", '%'}, {"amp", '&'},
    {"apos", '\''}, {"lpar", '('}, {"rpar", ')'}, {"ast", '*'}, {"plus", '+'}, {"comma", ','},
    {"hyphen", '-'}, {"period", '.'}, {"sol", '/'}, {"colon", ':'}, {"semi", ';'}, {"lt", '<'},
    {"equals", '='}, {"gt", '>'}, {"quest", '?'}, {"commat", '@'}, {"lsqb", '['}, {"bsol", '\\'},
    {"rsqb", ']'}, {"circ", '^'}, {"horbar", '_'}, {"grave", '`'}, {"lcub", '{'}, {"verbar", '|'},
    {"rcub", '}'}, {"tilde", '~'},
    {"nbsp", 0xFF}, {"iexcl", 0xC1}, {"cent", 0xA2}, {"pound", 0xA3}, {"curren", 0xDB},
    {"yen", 0xB4}, {"brvbar", 0xFF}, {"sect", 0xA4}, {"uml", 0xAC}, {"copy", 0xA9}, {"ordf", 0xBB},
    {"laquo", 0xC7}, {"not", 0xC2}, {"reg", 0xA8}, {"macr", 0xF8}, {"deg", 0xA1}, {"plusmn", 0xB1},
    {"sup2", 0xFF}, {"sup3", 0xFF}, {"acute", 0xAB}, {"micro", 0xB5}, {"para", 0xA6},
    {"middot", 0xE1}, {"cedil", 0xFC}, {"sup1", 0xFF}, {"ordm", 0xBC}, {"raquo", 0xC8},
    {"frac14", 0xFF}, {"frac12", 0xFF}, {"half", 0xFF}, {"frac34", 0xFF}, {"iquest", 0xC0},
    {"Agrave", 0xCB}, {"Aacute", 0xE7}, {"Acirc", 0xE5}, {"Atilde", 0xCC}, {"Auml", 0x80},
    {"Aring", 0x81}, {"AElig", 0xAE}, {"Ccedil", 0x82}, {"Egrave", 0xE9}, {"Eacute", 0x83},
    {"Ecirc", 0xE6}, {"Euml", 0xE8}, {"Igrave", 0xED}, {"Iacute", 0xEA}, {"Icirc", 0xEB},
    {"Iuml", 0xEC}, {"ETH", 0xFF}, {"Ntilde", 0x84}, {"Ograve", 0xF1}, {"Oacute", 0xEE},
    {"Ocirc", 0xEF}, {"Otilde", 0xCD}, {"Ouml", 0x85}, {"times", 0xFF}, {"Oslash", 0xAF},
    {"Ugrave", 0xF4}, {"Uacute", 0xF2}, {"Ucirc", 0xF3}, {"Uuml", 0x86}, {"Yacute", 0xFF},
    {"THORN", 0xFF}, {"szlig", 0xA7}, {"agrave", 0x88}, {"aacute", 0x87}, {"acirc", 0x89},
    {"atilde", 0x8B}, {"auml", 0x8A}, {"aring", 0x8C}, {"aelig", 0xBE}, {"ccedil", 0x8D},
    {"egrave", 0x8F}, {"eacute", 0x8E}, {"ecirc", 0x90}, {"euml", 0x91}, {"igrave", 0x93},
    {"iacute", 0x92}, {"icirc", 0x94}, {"iuml", 0x95}, {"eth", 0xFF}, {"ntilde", 0x96},
    {"ograve", 0x98}, {"oacute", 0x97}, {"ocirc", 0x99}, {"otilde", 0x9B}, {"ouml", 0x9A},
    {"divide", 0xD6}, {"oslash", 0xBF}, {"ugrave", 0x9D}, {"uacute", 0x9C}, {"ucirc", 0x9E},
    {"uuml", 0x9F}, {"yacute", 0xFF}, {"thorn", 0xFF}, {"yuml", 0xD8},
};

bool isAsciiLetterOrDigit(int32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Digits may start a name here, and so may bytes above 127, which relies on c being an unsigned
// byte value. The 0 at the end of the data is no name byte, so name loops stop there.
bool isNameStart(int32_t c) { return isAsciiLetterOrDigit(c) || c == '_' || c == ':' || c > 127; }

bool isNameByte(int32_t c) { return isNameStart(c) || c == '.' || c == '-'; }

} // namespace

// The search is linear and case-sensitive: "Auml" gives 0x80, "auml" 0x8A.
uint8_t xmlEntityByte(const char* name)
{
    // The 128 rows fill the array exactly. Removing one without lowering the array size would
    // leave a row with a null name for strcmp to read.
    for (const EntityRow& row : kEntities)
        if (std::strcmp(row.name, name) == 0)
            return row.byte;
    return '?';
}

UXmlTokenizer::UXmlTokenizer(const char* data, int32_t length)
{
    size_t size = 0;
    if (data)
        size = length > 0 ? static_cast<size_t>(length) : std::strlen(data);
    // A zero byte inside the data ends the document.
    if (data && size > 0) {
        if (const void* zero = std::memchr(data, 0, size))
            size = static_cast<size_t>(static_cast<const char*>(zero) - data);
    }
    dataStart_ = data;
    dataEnd_ = data ? data + size : nullptr;
    cursor_ = data;
    // The cast keeps bytes above 127 positive. Since the data was cut at its first zero byte, a
    // current_ of 0 can only mean the end.
    current_ = data && size > 0 ? static_cast<uint8_t>(*data) : 0;
}

UXmlTokenizer::~UXmlTokenizer() = default;

bool UXmlTokenizer::onProcessingInstruction(const char*) { return true; }

bool UXmlTokenizer::onComment(const char*) { return true; }

bool UXmlTokenizer::fail(const char* text)
{
    if (!errorText_)
        errorText_ = text;
    return false;
}

// At the end of the data the cursor stays put and the answer remains 0, so extra calls do no harm.
int32_t UXmlTokenizer::advance()
{
    if (cursor_ < dataEnd_)
        ++cursor_;
    current_ = cursor_ < dataEnd_ ? static_cast<uint8_t>(*cursor_) : 0;
    return current_;
}

// Lets parse step back over white space it has already skipped; current_ has to be refreshed
// together with the cursor.
void UXmlTokenizer::setCursor(const char* position)
{
    cursor_ = position;
    current_ = cursor_ < dataEnd_ ? static_cast<uint8_t>(*cursor_) : 0;
}

void UXmlTokenizer::skipWhiteSpace()
{
    while (isWhiteSpace(current_))
        advance();
}

// Answers the position after the terminator, so that the next string can be packed directly behind
// this one.
char* UXmlTokenizer::readName(char* out, char* outEnd)
{
    if (!isNameStart(current_)) {
        fail("Name is not legal");
        return nullptr;
    }
    while (isNameByte(current_)) {
        // One byte is held back for the terminator.
        if (out >= outEnd - 1) {
            fail("Name too long");
            return nullptr;
        }
        *out++ = static_cast<char>(current_);
        advance();
    }
    *out++ = 0;
    return out;
}

// Writes one byte per call, whether it comes from a plain character or from a whole reference.
bool UXmlTokenizer::decodeCharacter(char*& out)
{
    if (current_ != '&') {
        *out++ = static_cast<char>(current_);
        advance();
        return true;
    }
    advance();
    uint8_t byte = 0;
    if (current_ == '#') {
        advance();
        uint32_t value = 0;
        if (current_ == 'x') {
            advance();
            for (int32_t digit; (digit = hexDigitValue(current_)) >= 0; advance())
                value = value * 16 + static_cast<uint32_t>(digit);
        } else {
            for (; current_ >= '0' && current_ <= '9'; advance())
                value = value * 10 + static_cast<uint32_t>(current_ - '0');
        }
        // A numeric reference gives the low eight bits of its value, without a look at the entity
        // table: "&#x41;" is 4 * 16 + 1 = 65, the same 'A' as "&#65;".
        byte = static_cast<uint8_t>(value & 0xFF);
    } else {
        char name[64];
        int32_t length = 0;
        // A longer name is cut to 63 characters but still consumed to its end, so the check for
        // ';' looks at the right byte. An unknown name becomes '?' and is no failure; a missing
        // ';' is.
        for (; isAsciiLetterOrDigit(current_); advance())
            if (length < 63)
                name[length++] = static_cast<char>(current_);
        name[length] = 0;
        byte = xmlEntityByte(name);
    }
    if (current_ != ';')
        return false;
    advance();
    *out++ = static_cast<char>(byte);
    return true;
}

char* UXmlTokenizer::readDelimited(char* out, char* outEnd, int32_t quote, const char* tooLong)
{
    // The last 3 bytes stay free.
    char* limit = outEnd - 3;
    // A '<' ends attribute values as well as text. Text passes -1 as the quote, which never
    // matches because current_ lies in 0 to 255.
    while (current_ != 0 && current_ != '<' && current_ != quote) {
        if (out >= limit) {
            fail(tooLong);
            return nullptr;
        }
        if (!decodeCharacter(out)) {
            fail("Bad token encountered");
            return nullptr;
        }
    }
    *out++ = 0;
    return out;
}

char* UXmlTokenizer::readText(char* out, char* outEnd)
{
    return readDelimited(out, outEnd, -1, "Char Data too long");
}

char* UXmlTokenizer::readAttributeValue(char* out, char* outEnd)
{
    int32_t quote = current_;
    if (quote != '"' && quote != '\'') {
        fail("Attribute value invalid");
        return nullptr;
    }
    advance();
    char* end = readDelimited(out, outEnd, quote, "Attribute value too long");
    // A value that stopped at '<' or at the end of the data has no closing quote to skip. It is
    // still returned, and parseStartTag then fails when it tries to read the next attribute name
    // there.
    if (end && current_ == quote)
        advance();
    return end;
}

// Entered with the cursor on '!'. The content is copied raw, so references in comments are not
// decoded.
bool UXmlTokenizer::parseComment(Level& level)
{
    advance();
    if (current_ != '-' || !inside(1) || cursor_[1] != '-')
        return fail("Non supported '<!' tag");
    advance();
    advance();
    char* out = level.scratch;
    char* last = level.scratch + kScratchSize;
    // inside(2) guarantees that the three bytes compared with "-->" exist.
    while (out < last && inside(2) && !(cursor_[0] == '-' && cursor_[1] == '-' && cursor_[2] == '>')) {
        *out++ = *cursor_;
        advance();
    }
    // Tested before the closing mark, because a full scratch space has no room for the terminator:
    // 31999 bytes of comment fit, 32000 do not.
    if (out >= last)
        return fail("Too long comment");
    if (!inside(2))
        return fail("Non closed comment");
    *out = 0;
    onComment(level.scratch);
    advance();
    advance();
    advance();
    return true;
}

// Entered with the cursor on the first '?'; works like parseComment, with a closing mark of two
// bytes.
bool UXmlTokenizer::parseProcessingInstruction(Level& level)
{
    advance();
    char* out = level.scratch;
    char* last = level.scratch + kScratchSize;
    while (out < last && inside(1) && !(cursor_[0] == '?' && cursor_[1] == '>')) {
        *out++ = *cursor_;
        advance();
    }
    if (out >= last)
        return fail("Too long processing instruction");
    if (!inside(1))
        return fail("Non closed processing instruction ( '<? ... ?>')");
    *out = 0;
    onProcessingInstruction(level.scratch);
    advance();
    advance();
    return true;
}

// Packs the element name and all attribute strings end to end in the scratch space. For <a b="c">
// it holds a, 0, b, 0, c, 0, with names[0] at offset 2 and values[0] at offset 4. The pointers
// last until this depth reads its next token.
bool UXmlTokenizer::parseStartTag(Level& level)
{
    char* scratchEnd = level.scratch + kScratchSize;
    char* out = readName(level.scratch, scratchEnd);
    if (!out)
        return false;
    int32_t count = 0;
    bool isEmpty = false;
    for (;;) {
        skipWhiteSpace();
        if (current_ == '>')
            break;
        if (current_ == '/' && inside(1) && cursor_[1] == '>') {
            isEmpty = true;
            break;
        }
        // Checked before the name is read, so 64 attributes pass and the 65th fails.
        if (count == kMaxAttributes)
            return fail("Too many attribute/value pairs");
        char* name = out;
        out = readName(out, scratchEnd);
        if (!out)
            return false;
        skipWhiteSpace();
        if (current_ != '=')
            return fail("Attribute field not valid");
        advance();
        skipWhiteSpace();
        char* value = out;
        out = readAttributeValue(out, scratchEnd);
        if (!out)
            return false;
        level.names[count] = name;
        level.values[count] = value;
        ++count;
    }
    // The cursor must be past '>' before the handler runs, because a handler that calls parse
    // expects to start at the element's content. The empty form stands on '/' here and needs a
    // second step.
    advance();
    if (isEmpty)
        advance();
    // For a non-empty element the handler has to consume the content through parse. Otherwise the
    // element's end tag reaches the enclosing loop, which compares it with its own endTag.
    return onStartTag(level.scratch, isEmpty, count, level.names, level.values);
}

bool UXmlTokenizer::parse(const char* endTag)
{
    if (depth_ >= kMaxDepth)
        return fail("Elements nested too deeply");
    if (static_cast<int32_t>(levels_.size()) <= depth_)
        // Not cleared: every reader ends what it writes, and only that is read. A level's
        // 32 KB then costs the pages its texts reach, not all of them.
        levels_.push_back(std::make_unique_for_overwrite<Level>());
    // The reference survives nested calls that grow levels_, since the vector moves only the
    // pointers and not the Level objects.
    Level& level = *levels_[static_cast<size_t>(depth_)];
    // Restores the depth on every return path, so the next sibling element reuses the same scratch
    // space.
    struct DepthScope {
        int32_t& depth;
        explicit DepthScope(int32_t& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } scope(depth_);

    for (;;) {
        // White space directly before a tag is dropped, but before text it is kept: "  Hi" reaches
        // onText with both blanks, while a line break between two tags causes no call.
        const char* remembered = cursor_;
        skipWhiteSpace();
        // Running out of data is the normal end only for the whole-document call; inside an
        // element it answers false without setting a message.
        if (current_ == 0)
            return endTag == nullptr;
        if (current_ != '<') {
            // Leading white space belongs to the text.
            setCursor(remembered);
            if (!readText(level.scratch, level.scratch + kScratchSize))
                return endTag == nullptr;
            if (!onText(level.scratch))
                return false;
            continue;
        }
        advance();
        if (current_ == '/') {
            advance();
            const char* before = errorText_;
            char* end = readName(level.scratch, level.scratch + kScratchSize);
            // fail keeps the first message, so the name reader's text has to be taken back before
            // the one below can be stored.
            if (!end) // the name reader's own message gives way to this one
                errorText_ = before;
            // With endTag null any end tag is an error. A handler's name argument lies in the
            // enclosing depth's scratch space, so reading the end tag's name here does not
            // overwrite it.
            if (!end || !endTag || std::strcmp(level.scratch, endTag) != 0)
                return fail("Non expected end tag");
            skipWhiteSpace();
            if (current_ != '>')
                return fail("syntax error at end tag");
            advance();
            // Ends only this nested call; the handler that made it returns next, and the enclosing
            // loop goes on behind the end tag.
            return true;
        }
        if (current_ == '!') {
            if (!parseComment(level))
                return false;
            continue;
        }
        if (current_ == '?') {
            if (!parseProcessingInstruction(level))
                return false;
            continue;
        }
        if (!parseStartTag(level))
            return false;
    }
}

} // namespace lumetra
