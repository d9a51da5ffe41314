/*
 * Reads XML from a stream as a series of callbacks, and writes XML out line by line. The reader's
 * parse pulls tokens from nextToken, which takes bytes through getChar and peekChar, and hands
 * each token to the method for its kind; these call startElement, endElement, characters and
 * comment. A callback may call parse again to read its own element, since openElements_, token_
 * and status_ are shared by all levels. An error stays in status_ and stops each level. The writer
 * keeps its own stack of open elements for indentation and for matching end tags.
 */
#include "persistence/xml/FXmlReader.h"

#include "foundation/text/CmString.h"
#include "foundation/text/HexDigits.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/streams/FStream.h"

#include <cstring>

namespace lumetra {

namespace {

UTranslatedString kMalformedText{"Xml data malformed!"};
UTranslatedString kRefusedText{"Unexpected tag or invalid attributes!"};
UTranslatedString kUnexpectedEndText{"Unexpected end of file!"};
UTranslatedString kMissingAttributesText{"Not enough actual attributes in tag!"};
UTranslatedString kUnexpectedTagText{"Unexpected Tag!"};
// The translated text is used as the format string of getLineText, so a translation has to keep
// exactly the one integer placeholder.
UTranslatedString kLineText{"Line %d"};

bool isBlank(int32_t c) { return c == ' ' || c == '\t'; }
bool isLineEnd(int32_t c) { return c == '\r' || c == '\n'; }
bool isWhiteSpace(int32_t c) { return isBlank(c) || isLineEnd(c); }
bool isAsciiLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The number of a character reference as "%x" or "%d" reads it (sign, and for "%x" an
// optional 0x, allowed); false without digits. Only the low 8 bits are used, which
// wrapping keeps.
bool readReferenceNumber(const char* text, const char* end, bool hex, uint32_t& value)
{
    bool negative = false;
    if (text < end && (*text == '+' || *text == '-'))
        negative = *text++ == '-';
    if (hex && end - text >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0)
        text += 2;
    value = 0;
    bool any = false;
    for (; text < end; ++text) {
        int32_t digit = hex ? hexDigitValue(*text) : (*text >= '0' && *text <= '9' ? *text - '0' : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
        any = true;
    }
    if (negative)
        value = 0u - value;
    return any;
}

// The byte an entity body (the text after '&', up to ';') stands for; 0 for none.
uint8_t entityByte(const char* body, const char* end)
{
    struct Named {
        const char* name;
        uint8_t byte;
    };
    static constexpr Named kNamed[] = {{"quot", '"'}, {"apos", '\''}, {"amp", '&'},  {"lt", '<'},
                                       {"gt", '>'},   {"nbsp", ' '},  {"copy", 0xA9}};
    size_t length = static_cast<size_t>(end - body);
    // Names compare by their start, as the program's files have always been read.
    for (const Named& named : kNamed) {
        // Only the start has to match, so ampere gives '&' just as amp does.
        size_t n = std::strlen(named.name);
        if (length >= n && std::memcmp(body, named.name, n) == 0)
            return named.byte;
    }
    // Only the low byte counts: #x1A9 gives 0xA9, the same as copy. #256 gives 0, which the caller
    // takes as no entity and leaves as written.
    uint32_t value = 0;
    if (length >= 2 && body[0] == '#' && body[1] == 'x') {
        if (readReferenceNumber(body + 2, end, true, value))
            return static_cast<uint8_t>(value & 0xFF);
    } else if (length >= 1 && body[0] == '#') {
        if (readReferenceNumber(body + 1, end, false, value))
            return static_cast<uint8_t>(value & 0xFF);
    }
    return 0;
}

} // namespace

// --- Reader ---------------------------------------------------------------------------

FXmlReader::FXmlReader(FStream* stream, bool buffered)
    : stream_(stream), readBuffer_(buffered ? kBufferedSize : 1, 0)
{
    // The reader holds its own reference until its destructor, so the caller may release the
    // stream earlier.
    if (stream_)
        stream_->retain();
    openElements_.setOwnershipMode(CmContainer::kModeOwned);
    attributePool_.setOwnershipMode(CmContainer::kModeOwned);
}

FXmlReader::~FXmlReader()
{
    if (stream_)
        stream_->release();
}

// The default callbacks accept and ignore everything. A false result from startElement or
// endElement sets kRefused and so stops the parse.
bool FXmlReader::startElement(const char*, const CmArray&, bool, void*) { return true; }

bool FXmlReader::endElement(const char*, void*) { return true; }

void FXmlReader::characters(const char*, int32_t, void*) {}

void FXmlReader::comment(const char*, void*, bool) {}

// A byte already taken by peekChar goes into the buffer first, or it would be lost or come out of
// order. Without buffering the capacity is 1, so that byte fills it and the stream is not read at
// all; this keeps the reader from taking more of the stream than it has looked at.
bool FXmlReader::refill()
{
    uint8_t* data = readBuffer_.getData();
    uint32_t capacity = readBuffer_.getCapacity();
    if (!data || capacity == 0 || !stream_)
        return false;
    uint32_t filled = 0;
    if (peekedByte_ >= 0) {
        data[filled++] = static_cast<uint8_t>(peekedByte_);
        peekedByte_ = -1;
    }
    if (filled < capacity) {
        int64_t got = stream_->read(data + filled, capacity - filled);
        if (got > 0)
            filled += static_cast<uint32_t>(got);
    }
    readBuffer_.setLength(filled);
    readPosition_ = 0;
    return filled > 0;
}

int32_t FXmlReader::getChar()
{
    if (readPosition_ >= readBuffer_.getLength() && !refill())
        return -1;
    return readBuffer_.getData()[readPosition_++];
}

int32_t FXmlReader::peekChar()
{
    if (readPosition_ < readBuffer_.getLength())
        return readBuffer_.getData()[readPosition_];
    // The buffered bytes are used up, but a refill here would overwrite the last one and ungetChar
    // could no longer step back to it. The next byte therefore waits in peekedByte_ until getChar
    // refills. A failed read leaves it negative, which callers take as the end.
    if (peekedByte_ < 0 && stream_) {
        uint8_t byte = 0;
        if (stream_->read(&byte, 1) == 1)
            peekedByte_ = byte;
    }
    return peekedByte_;
}

void FXmlReader::ungetChar()
{
    if (readPosition_ > 0)
        --readPosition_;
}

// pendingLineEnd_ holds the first half of a possible pair: CR counts a line and waits, and LF
// after it only clears the wait. LF LF counts twice, as the same byte cannot complete a pair.
void FXmlReader::countLineEnd(int32_t c)
{
    // CR LF and LF CR are one line end each.
    if (!isLineEnd(c)) {
        pendingLineEnd_ = 0;
    } else if (pendingLineEnd_ && pendingLineEnd_ != c) {
        pendingLineEnd_ = 0;
    } else {
        ++line_;
        pendingLineEnd_ = c;
    }
}

// Separates an end within a token from one between tokens: nextToken returns kXmlEnd for both, but
// here status_ changes too, so parse returns false. An earlier error is kept.
int32_t FXmlReader::endInsideToken()
{
    if (status_ == kOk)
        status_ = kUnexpectedEnd;
    return kXmlEnd;
}

// used carries on from what the caller has stored, and maxLength bounds the whole token. With
// blanksFail, as for end tags, a blank before the closing '>' is a syntax error.
int32_t FXmlReader::readTokenUntil(char* buffer, int32_t& used, int32_t maxLength, char last, int32_t kind,
                                   bool blanksFail)
{
    for (;;) {
        int32_t c = getChar();
        if (c < 0)
            return endInsideToken();
        if (used >= maxLength || (blanksFail && isWhiteSpace(c)))
            return kXmlSyntaxError;
        countLineEnd(c);
        buffer[used++] = static_cast<char>(c);
        if (c == last)
            return kind;
    }
}

// maxLength is the room on entry and the token's length on return; after kXmlSyntaxError it has no
// meaning. inTag picks the grammar: inside a tag the tokens are attributes and tag ends, outside
// they are text and the starts of markup. Blanks and line ends are handled alike in both.
int32_t FXmlReader::nextToken(char* buffer, int32_t& maxLength, bool inTag)
{
    int32_t limit = maxLength < kTokenSize ? maxLength : kTokenSize;
    int32_t used = 0;
    int32_t c = getChar();
    if (c < 0)
        return kXmlEnd;

    if (isLineEnd(c)) {
        buffer[used++] = static_cast<char>(c);
        int32_t next = peekChar();
        if (isLineEnd(next) && next != c) {
            getChar();
            buffer[used++] = static_cast<char>(next);
        }
        ++line_;
        pendingLineEnd_ = 0;
        maxLength = used;
        return kXmlLineEnd;
    }
    pendingLineEnd_ = 0;
    if (isBlank(c)) {
        buffer[used++] = static_cast<char>(c);
        while (used < limit && isBlank(peekChar()))
            buffer[used++] = static_cast<char>(getChar());
        maxLength = used;
        return kXmlBlanks;
    }

    if (inTag) {
        if (c == '/' || c == '?') {
            int32_t next = getChar();
            if (next < 0)
                return endInsideToken();
            if (next != '>')
                return kXmlSyntaxError;
            buffer[0] = static_cast<char>(c);
            buffer[1] = '>';
            maxLength = 2;
            return c == '/' ? kXmlEmptyTagEnd : kXmlProcessingEnd;
        }
        if (c == '>') {
            maxLength = 0;
            return kXmlTagEnd;
        }
        // An attribute: the name part up to '=', blanks skipped, then a quoted value.
        while (c != '=') {
            if (c < 0)
                return endInsideToken();
            if (c == '>' || c == '/' || c == '<' || used >= limit)
                return kXmlSyntaxError;
            if (isLineEnd(c))
                countLineEnd(c);
            // Blanks and line ends before the '=' are stored with the name, and parseAttribute
            // steps over them. Those after the '=' are dropped below.
            buffer[used++] = static_cast<char>(c);
            c = getChar();
        }
        if (used >= limit)
            return kXmlSyntaxError;
        buffer[used++] = '=';
        do {
            c = getChar();
            if (isLineEnd(c))
                countLineEnd(c);
        } while (isWhiteSpace(c));
        if (c < 0)
            return endInsideToken();
        if (c != '"' && c != '\'')
            return kXmlSyntaxError;
        if (used >= limit)
            return kXmlSyntaxError;
        buffer[used++] = static_cast<char>(c);
        int32_t kind = readTokenUntil(buffer, used, limit, static_cast<char>(c), kXmlAttribute, false);
        maxLength = used;
        return kind;
    }

    if (c != '<') {
        // Text up to the next '<', which stays.
        buffer[used++] = static_cast<char>(c);
        countLineEnd(c);
        // Peeking leaves the '<' for the next read. Text that fills the buffer is cut here, and
        // readText fetches the rest.
        while (used < limit) {
            int32_t next = peekChar();
            if (next < 0 || next == '<')
                break;
            buffer[used++] = static_cast<char>(getChar());
            countLineEnd(next);
        }
        maxLength = used;
        return kXmlText;
    }

    buffer[used++] = '<';
    int32_t second = getChar();
    if (second < 0)
        return endInsideToken();
    buffer[used++] = static_cast<char>(second);
    if (second == '/') {
        int32_t kind = readTokenUntil(buffer, used, limit, '>', kXmlEndTag, true);
        maxLength = used;
        return kind;
    }
    if (second == '!') {
        int32_t third = getChar();
        if (third < 0)
            return endInsideToken();
        int32_t kind = third == '-' ? kXmlCommentStart
                       : third == '[' ? kXmlCDataStart
                       : (third == 'D' || third == 'd') ? kXmlDocTypeStart
                                                        : kXmlSyntaxError;
        if (kind == kXmlSyntaxError)
            return kind;
        buffer[used++] = static_cast<char>(third);
        // The bytes after the start are taken unchecked.
        for (int32_t more = kind == kXmlCommentStart ? 1 : 6; more > 0; --more) {
            // One byte completes the 4 bytes of a comment start; six complete the 9 bytes of a
            // CDATA or document type start.
            int32_t byte = getChar();
            if (byte < 0)
                return endInsideToken();
            countLineEnd(byte);
            buffer[used++] = static_cast<char>(byte);
        }
        maxLength = used;
        return kind;
    }
    bool instruction = second == '?';
    if (!instruction && (isWhiteSpace(second) || second == '>' || second == '/'))
        return kXmlSyntaxError; // a tag without a name
    for (;;) {
        int32_t next = peekChar();
        if (next < 0 || isWhiteSpace(next) || (instruction ? next == '?' : (next == '/' || next == '>')))
            break;
        if (used >= limit)
            return kXmlSyntaxError;
        buffer[used++] = static_cast<char>(getChar());
    }
    maxLength = used;
    return instruction ? kXmlProcessingStart : kXmlStartTag;
}

bool FXmlReader::parse(void* context)
{
    if (status_ != kOk)
        return false;
    // A nested parse, started from startElement, finds its own element already on the stack and
    // returns when that element's end tag is popped: with depth 2 it stops at 1. The outermost
    // call starts at 0 and so runs to the end of the input.
    int32_t depth = openElements_.getCount();
    while (status_ == kOk) {
        int32_t length = kTokenSize;
        int32_t kind = nextToken(token_, length, false);
        switch (kind) {
        case kXmlEnd: return status_ == kOk;
        // Tokens are not zero-terminated: a name may fill the whole buffer.
        case kXmlStartTag: readStartTag(token_ + 1, length - 1, context); break;
        case kXmlEndTag:
            readEndTag(token_, length, context);
            if (status_ == kOk && openElements_.getCount() == depth - 1)
                return true;
            break;
        case kXmlText: readText(token_, length, context); break;
        // Blanks and line ends before the first other byte of a text are dropped here; later ones
        // reach characters as part of the text.
        case kXmlLineEnd:
        case kXmlBlanks: break;
        case kXmlProcessingStart: readProcessingInstruction(); break;
        case kXmlCommentStart: readComment(context); break;
        case kXmlCDataStart: skipCData(); break;
        case kXmlDocTypeStart: skipDocType(); break;
        default: status_ = kMalformed; break;
        }
    }
    return status_ == kOk;
}

FXmlAttribute* FXmlReader::takeAttribute()
{
    int32_t count = attributePool_.getCount();
    if (count == 0)
        return new FXmlAttribute;
    auto* attribute = static_cast<FXmlAttribute*>(attributePool_.at(count - 1));
    // Taken out without being released: the element's array now holds it.
    attributePool_.setOwnershipMode(CmContainer::kModeNone);
    attributePool_.removeAt(count - 1);
    attributePool_.setOwnershipMode(CmContainer::kModeOwned);
    return attribute;
}

// Splits a token into name and quoted value, and adds to attributes once all checks have passed.
// Name and value must be shorter than kNameLimit and kValueLimit; the local buffer relies on the
// latter.
bool FXmlReader::parseAttribute(const char* token, int32_t length, CmArray& attributes)
{
    const char* end = token + length;
    const char* p = token;
    while (p < end && *p != '=' && !isWhiteSpace(static_cast<uint8_t>(*p)))
        ++p;
    int32_t nameLength = static_cast<int32_t>(p - token);
    if (nameLength == 0 || nameLength >= kNameLimit)
        return false;
    while (p < end && isWhiteSpace(static_cast<uint8_t>(*p)))
        ++p;
    if (p >= end || *p++ != '=')
        return false;
    while (p < end && isWhiteSpace(static_cast<uint8_t>(*p)))
        ++p;
    if (p >= end || (*p != '"' && *p != '\''))
        return false;
    char quote = *p++;
    const char* valueStart = p;
    while (p < end && *p != quote)
        ++p;
    int32_t valueLength = static_cast<int32_t>(p - valueStart);
    if (valueLength >= kValueLimit)
        return false;

    char value[kValueLimit];
    std::memcpy(value, valueStart, static_cast<size_t>(valueLength));
    char* valueEnd = value + valueLength;
    // Entities are replaced in place: for a&lt;b the '<' goes over the '&', the tail moves up and
    // the length drops from 6 to 3. The loop then goes on after the new byte, so &amp;lt; becomes
    // &lt; and is not decoded twice.
    for (char* amp = value; amp < valueEnd; ++amp) {
        if (*amp != '&')
            continue;
        // An '&' without a later ';' fails the whole attribute, while an unknown name before a ';'
        // is kept as text.
        char* semicolon = static_cast<char*>(std::memchr(amp + 1, ';', static_cast<size_t>(valueEnd - amp - 1)));
        if (!semicolon)
            return false;
        uint8_t byte = entityByte(amp + 1, semicolon);
        if (byte == 0)
            continue; // stays as written
        *amp = static_cast<char>(byte);
        std::memmove(amp + 1, semicolon + 1, static_cast<size_t>(valueEnd - semicolon - 1));
        valueEnd -= semicolon - amp;
    }

    FXmlAttribute* attribute = takeAttribute();
    attribute->name.assign(token, nameLength);
    attribute->value.assign(value, static_cast<int32_t>(valueEnd - value));
    attributes.add(attribute);
    return true;
}

void FXmlReader::readStartTag(const char* tokenName, int32_t nameLength, void* context)
{
    // The token buffer serves nested parses too: the name is kept apart.
    CmStr name(tokenName, nameLength);
    CmArray attributes(0, 10);
    bool isEmpty = false;
    for (bool done = false; !done && status_ == kOk;) {
        int32_t length = kTokenSize;
        switch (nextToken(token_, length, true)) {
        case kXmlTagEnd: done = true; break;
        case kXmlEmptyTagEnd:
            isEmpty = true;
            done = true;
            break;
        case kXmlAttribute:
            if (!parseAttribute(token_, length, attributes))
                status_ = kMalformed;
            break;
        case kXmlLineEnd:
        case kXmlBlanks: break;
        case kXmlEnd: endInsideToken(); break;
        default: status_ = kMalformed; break;
        }
    }
    if (status_ == kOk && !isEmpty && openElements_.getCount() >= kMaxDepth)
        status_ = kMalformed;
    if (status_ == kOk) {
        // The push comes before the callback so that a nested parse counts this element. An empty
        // element is not pushed and gets no endElement; a nested parse from its callback would run
        // on to the end of the enclosing element. The status test after the callback keeps a
        // nested parse's error from being overwritten with kRefused.
        if (!isEmpty)
            openElements_.push(new CmString(name));
        // A nested parse pops the element: the callback gets the local copy of the name.
        if (!startElement(name.text(), attributes, isEmpty, context) && status_ == kOk)
            status_ = kRefused;
    }
    // The attributes return to the pool on failure too. A later tag overwrites them, so a callback
    // has to copy what it wants to keep.
    for (int32_t i = 0; i < attributes.getCount(); ++i)
        attributePool_.add(attributes.at(i));
}

void FXmlReader::readEndTag(const char* token, int32_t length, void* context)
{
    auto* open = static_cast<CmString*>(openElements_.pop());
    if (!open) {
        status_ = kMalformed;
        return;
    }
    // The token is "</name>", ending at its first '>'; the whole name must match.
    size_t nameLength = std::strlen(open->text());
    // For Bus the token has 3 + 3 bytes. The comparison is made even when skipContent_ silences
    // the callback, so nesting is still checked in skipped content.
    if (static_cast<size_t>(length) != nameLength + 3 || std::memcmp(token + 2, open->text(), nameLength) != 0)
        status_ = kMalformed;
    else if (!skipContent_ && !endElement(open->text(), context) && status_ == kOk)
        status_ = kRefused;
    open->release();
}

// Delivers one text as a run of characters calls, closed by a call with length 0. Pieces are cut
// wherever the buffer fills, so a receiver has to join them; entities are passed on undecoded.
void FXmlReader::readText(const char* first, int32_t length, void* context)
{
    if (!skipContent_)
        characters(first, length, context);
    // The first piece has been handed on: the token buffer takes the rest.
    int32_t used = 0;
    for (;;) {
        int32_t c = getChar();
        if (c < 0) {
            status_ = kUnexpectedEnd;
            return;
        }
        if (c == '<') {
            int32_t next = peekChar();
            // A '<' ends the text only if markup can follow it. In "a < b" the blank after it
            // makes it plain text; otherwise ungetChar gives it back for nextToken.
            if (next == '/' || next == '?' || next == '!' || next == '_' || isAsciiLetter(next)) {
                ungetChar();
                break;
            }
        }
        countLineEnd(c);
        if (used == kTokenSize) {
            if (!skipContent_)
                characters(token_, used, context);
            used = 0;
        }
        token_[used++] = static_cast<char>(c);
    }
    if (!skipContent_) {
        if (used > 0)
            characters(token_, used, context);
        characters(token_, 0, context);
    }
}

// The attributes are tokenised only to find the closing "?>" and are then dropped. A line end
// between them is malformed here, though not in a start tag.
void FXmlReader::readProcessingInstruction()
{
    for (;;) {
        int32_t length = kTokenSize;
        switch (nextToken(token_, length, true)) {
        case kXmlBlanks:
        case kXmlAttribute: break;
        case kXmlProcessingEnd: return;
        case kXmlEnd: endInsideToken(); return;
        default: status_ = kMalformed; return;
        }
    }
}

int32_t FXmlReader::getEnclosedChar()
{
    int32_t c = getChar();
    if (c < 0)
        status_ = kUnexpectedEnd;
    else
        countLineEnd(c);
    return c;
}

void FXmlReader::readComment(void* context)
{
    bool report = (options_ & kReportComments) != 0;
    // Three bytes are held back: they may be the final "-->". Pieces are zero-terminated.
    char piece[kCommentPiece + 4];
    int32_t used = 0;
    int32_t nesting = 0;
    uint32_t window = 0; // the last four bytes
    for (;;) {
        int32_t c = getEnclosedChar();
        if (c < 0)
            return;
        window = (window << 8) | static_cast<uint8_t>(c);
        if (report) {
            // With kCommentPiece + 3 bytes stored, the first kCommentPiece can no longer be part
            // of the final mark and are handed on. The terminating zero falls on the first held
            // byte, hence the copy in held.
            if (used == kCommentPiece + 3) {
                char held[3] = {piece[kCommentPiece], piece[kCommentPiece + 1], piece[kCommentPiece + 2]};
                piece[kCommentPiece] = 0;
                comment(piece, context, false);
                std::memcpy(piece, held, 3);
                used = 3;
            }
            piece[used++] = static_cast<char>(c);
        }
        // Comments may nest: an inner start raises nesting and the next end lowers it. Clearing
        // the window keeps a mark's bytes from counting twice, so an inner "<!--" directly
        // followed by '>' is not closed by its own dashes.
        if (window == 0x3C212D2Du) { // "<!--"
            ++nesting;
            window = 0;
        } else if ((window & 0xFFFFFFu) == 0x2D2D3Eu) { // "-->"
            if (nesting == 0)
                break;
            --nesting;
            window = 0;
        }
    }
    if (report) {
        // The last three bytes are the end mark. An empty comment is not reported; any other ends
        // with a call whose last argument is true.
        used -= 3;
        if (used > 0) {
            piece[used] = 0;
            comment(piece, context, true);
        }
    }
}

void FXmlReader::skipCData()
{
    uint32_t window = 0;
    for (;;) {
        int32_t c = getEnclosedChar();
        if (c < 0)
            return;
        // The window slides byte by byte, so "]]]>" ends the section too. The content goes to no
        // callback.
        window = (window << 8) | static_cast<uint8_t>(c);
        if ((window & 0xFFFFFFu) == 0x5D5D3Eu) // "]]>"
            return;
    }
}

// A '>' ends the declaration only outside double quotes and brackets, so those of declarations
// nested in the brackets are passed over.
void FXmlReader::skipDocType()
{
    bool quoted = false;
    int32_t brackets = 0;
    for (;;) {
        int32_t c = getEnclosedChar();
        if (c < 0)
            return;
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '[')
            ++brackets;
        else if (!quoted && c == ']' && brackets > 0)
            --brackets;
        else if (!quoted && brackets == 0 && c == '>')
            return;
    }
}

const char* FXmlReader::getErrorText() const
{
    switch (status_) {
    case kMalformed: return kMalformedText.getText();
    case kRefused: return kRefusedText.getText();
    case kUnexpectedEnd: return kUnexpectedEndText.getText();
    case kMissingAttributes: return kMissingAttributesText.getText();
    case kUnexpectedTag: return kUnexpectedTagText.getText();
    default: return "";
    }
}

// line_ counts the line ends passed, so the first line is 0 there and is shown as 1.
void FXmlReader::getLineText(CmStr& text) const { text.format(kLineText.getText(), line_ + 1); }

const char* FXmlReader::getCurrentElementName() const
{
    auto* open = static_cast<const CmString*>(openElements_.top());
    return open ? open->text() : "";
}

// --- Writer ---------------------------------------------------------------------------

FXmlWriter::FXmlWriter(FStream* stream, int32_t options) : stream_(stream), options_(options)
{
    openElements_.setOwnershipMode(CmContainer::kModeOwned);
}

FXmlWriter::~FXmlWriter() = default;

bool FXmlWriter::writeLine(const char* text, int32_t length, int32_t depth)
{
    // Nothing is written for an empty line, not even the line end; that counts as success even
    // without a stream.
    if (length <= 0)
        return true;
    if (!stream_)
        return false;
    static const char tabs[16] = {'\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t',
                                  '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'};
    for (int32_t left = depth; left > 0; left -= 16) {
        int32_t n = left < 16 ? left : 16;
        if (stream_->write(tabs, n) != n)
            return false;
    }
    return stream_->write(text, length) == length && stream_->write("\r\n", 2) == 2;
}

bool FXmlWriter::writeLine(const char* text, int32_t depth)
{
    return writeLine(text, text ? static_cast<int32_t>(std::strlen(text)) : 0, depth);
}

bool FXmlWriter::startElement(const char* name, const CmArray* attributes, bool isEmpty)
{
    CmStr line("<");
    line += name;
    for (int32_t i = 0; attributes && i < attributes->getCount(); ++i) {
        auto* attribute = static_cast<const FXmlAttribute*>(attributes->at(i));
        if (!attribute || ((options_ & kSkipEmptyValues) && attribute->value.isEmpty()))
            continue;
        line += ' ';
        line += attribute->name;
        line += "=\"";
        // Values stand in double quotes, so an apostrophe needs no escape. On reading, entityByte
        // turns the four escapes back.
        if (options_ & kEscapeValues) {
            for (const char* p = attribute->value.text(); *p; ++p) {
                switch (*p) {
                case '<': line += "&lt;"; break;
                case '>': line += "&gt;"; break;
                case '&': line += "&amp;"; break;
                case '"': line += "&quot;"; break;
                default: line += *p; break;
                }
            }
        } else {
            line += attribute->value;
        }
        line += '"';
    }
    // Taken before the push, so the start tag has the same indentation as its end tag, which is
    // written after the pop.
    int32_t depth = openElements_.getCount();
    if (isEmpty) {
        line += "/>";
    } else {
        line += '>';
        openElements_.push(new CmString(name));
    }
    return writeLine(line.text(), line.length(), depth);
}

bool FXmlWriter::endElement(const char* name)
{
    auto* open = static_cast<CmString*>(openElements_.top());
    if (!open || !name || std::strcmp(open->text(), name) != 0)
        return false;
    openElements_.pop();
    CmStr line("</");
    line += name;
    line += '>';
    // Released after the line is built, as name may point into this element's text.
    open->release();
    return writeLine(line.text(), line.length(), openElements_.getCount());
}

bool FXmlWriter::writeText(const char* text)
{
    if (!text)
        return true;
    int32_t depth = openElements_.getCount();
    bool ok = true;
    for (;;) {
        const char* lineEnd = std::strchr(text, '\n');
        int32_t length = lineEnd ? static_cast<int32_t>(lineEnd - text) : static_cast<int32_t>(std::strlen(text));
        // The write comes before the test of ok, so the lines after a failed one are still tried.
        // Empty lines are left out by writeLine.
        ok = writeLine(text, length, depth) && ok;
        if (!lineEnd)
            return ok;
        text = lineEnd + 1;
    }
}

} // namespace lumetra
