#pragma once
// FXmlReader: the program's own event-driven XML parser over an FStream. It calls virtual
// operations for each start tag (with its attributes), end tag, run of text and comment and
// builds no tree; subclasses build what they need. It reads the subset of XML the program's
// files use: elements, attributes in double or single quotes, the entities quot, apos, amp,
// lt, gt, nbsp and copy and numeric references in attribute values, comments (nested ones
// too); it skips processing instructions, CDATA sections and document-type declarations.
//
// A callback may call parse again to consume the content of the element just started; that
// call returns after the element's end tag. Open elements are limited to kMaxDepth, so
// recursive callbacks cannot exhaust the stack.
//
// FXmlWriter writes one tag or text line per line, indented by tabs, each ending in CR LF.

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmBuffer.h"
#include "foundation/containers/CmStack.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FStream;

// One attribute of a start tag, the value with its entities decoded.
class FXmlAttribute : public CmObject {
public:
    FXmlAttribute() = default;
    FXmlAttribute(const char* attributeName, const char* attributeValue)
        : name(attributeName), value(attributeValue)
    {
    }
    CmObject* clone() const override { return new FXmlAttribute(*this); }

    CmStr name;
    CmStr value;
};

// Token kinds of FXmlReader::nextToken.
enum FXmlToken : int32_t {
    kXmlEnd = 0,
    kXmlSyntaxError = 1,
    kXmlStartTag = 2,
    kXmlEndTag = 3,
    kXmlEmptyTagEnd = 4,
    kXmlAttribute = 5,
    kXmlTagEnd = 6,
    kXmlText = 7,
    kXmlLineEnd = 8,
    kXmlBlanks = 9,
    kXmlProcessingStart = 10,
    kXmlProcessingEnd = 11,
    kXmlCommentStart = 12,
    kXmlCDataStart = 14,
    kXmlDocTypeStart = 16,
};

class FXmlReader {
public:
    // Status codes; 4 and 5 are set by subclasses.
    enum Status : int32_t {
        kOk = 0,
        kMalformed = 1,
        kRefused = 2,
        kUnexpectedEnd = 3,
        kMissingAttributes = 4,
        kUnexpectedTag = 5,
    };
    // options bit 0: pass comments to comment().
    static constexpr int32_t kReportComments = 1;

    static constexpr int32_t kTokenSize = 4096;
    static constexpr int32_t kBufferedSize = 2048;
    // Attribute names and values must stay below these byte counts.
    static constexpr int32_t kNameLimit = 48;
    static constexpr int32_t kValueLimit = 2048;
    // Comment pieces handed to comment().
    static constexpr int32_t kCommentPiece = 4094;
    // Elements open at once; deeper input is malformed.
    static constexpr int32_t kMaxDepth = 1024;

    // Takes a reference to the stream. Buffered readers read 2048 bytes at a time; others
    // read one byte at a time and so never consume bytes beyond the XML.
    FXmlReader(FStream* stream, bool buffered);
    virtual ~FXmlReader();
    FXmlReader(const FXmlReader&) = delete;
    FXmlReader& operator=(const FXmlReader&) = delete;

    // A start tag: name without the bracket, attributes an array of FXmlAttribute in
    // document order (lent for the call), isEmpty for "/>". False stops the parse.
    virtual bool startElement(const char* name, const CmArray& attributes, bool isEmpty, void* context);
    // An end tag of the element `name`. False stops the parse.
    virtual bool endElement(const char* name, void* context);
    // A piece of text exactly as in the file (entities are not decoded); length 0 ends a
    // run of text.
    virtual void characters(const char* text, int32_t length, void* context);
    // A piece of a comment (options bit 0 only); isLast for the final piece.
    virtual void comment(const char* text, void* context, bool isLast);

    // Reads until the input ends, an error is set, or the end tag of the element that was
    // innermost when the call began. True when the status is 0; false at once after an
    // earlier failure. The end of the input with elements open is no error; inside a
    // token or tag it is status 3.
    bool parse(void* context);

    int32_t getStatus() const { return status_; }
    void setStatus(int32_t status) { status_ = status; }
    int32_t getOptions() const { return options_; }
    void setOptions(int32_t options) { options_ = options; }
    int32_t getLine() const { return line_; }
    // The translated message of the status; "" for 0 and unknown codes.
    const char* getErrorText() const;
    // The translated "Line %d" with the line counted from 1.
    void getLineText(CmStr& text) const;
    // The innermost open element; "" when none.
    const char* getCurrentElementName() const;
    int32_t getDepth() const { return openElements_.getCount(); }

protected:
    // One token into buffer (at most maxLength bytes, not zero-terminated); its kind.
    // maxLength receives the byte count. The end of the input inside a token answers
    // kXmlEnd and sets status 3.
    int32_t nextToken(char* buffer, int32_t& maxLength, bool inTag);
    // The next byte (0..255), or -1 at the end of the input.
    int32_t getChar();
    int32_t peekChar();
    void ungetChar();

    FStream* stream_;
    int32_t line_ = 0;
    // While set, characters and endElement are not called.
    bool skipContent_ = false;

private:
    bool refill();
    void countLineEnd(int32_t c);
    void readStartTag(const char* name, int32_t nameLength, void* context);
    void readEndTag(const char* token, int32_t length, void* context);
    void readText(const char* first, int32_t length, void* context);
    void readProcessingInstruction();
    void readComment(void* context);
    // The next byte inside a comment, CDATA section or declaration, its line end counted;
    // -1, with status 3, at the end of the input.
    int32_t getEnclosedChar();
    void skipCData();
    void skipDocType();
    bool parseAttribute(const char* token, int32_t length, CmArray& attributes);
    FXmlAttribute* takeAttribute();
    // Reads on into buffer up to and including `last`: answers kind then, kXmlEnd at the end
    // of the input, kXmlSyntaxError for a token too long (or holding white space when
    // blanksFail).
    // The input ended inside an unfinished token (or tag): status 3; answers kXmlEnd.
    int32_t endInsideToken();
    int32_t readTokenUntil(char* buffer, int32_t& used, int32_t maxLength, char last, int32_t kind,
                           bool blanksFail);

    uint32_t readPosition_ = 0;
    int32_t peekedByte_ = -1; // a byte read ahead when the buffer was used up; -1: none
    int32_t status_ = kOk;
    CmBuffer readBuffer_;
    CmStack openElements_;
    CmArray attributePool_{0, 10};
    int32_t options_ = 0;
    int32_t pendingLineEnd_ = 0; // the CR or LF that may pair with the next byte
    char token_[kTokenSize];
};

class FXmlWriter {
public:
    // options bit 0: leave out attributes with an empty value; bit 1: escape < > & " in
    // attribute values.
    static constexpr int32_t kSkipEmptyValues = 1;
    static constexpr int32_t kEscapeValues = 2;

    // The stream is not owned.
    FXmlWriter(FStream* stream, int32_t options);
    ~FXmlWriter();
    FXmlWriter(const FXmlWriter&) = delete;
    FXmlWriter& operator=(const FXmlWriter&) = delete;

    // One line: the tag with its attributes (an array of FXmlAttribute, or null). False
    // when the stream refused the bytes.
    bool startElement(const char* name, const CmArray* attributes, bool isEmpty);
    // Only for the innermost open element; false (nothing written) for any other name.
    bool endElement(const char* name);
    // Each piece between line feeds as a line at the depth of the open elements.
    bool writeText(const char* text);
    // depth tabs, the text and CR LF; nothing for an empty text.
    bool writeLine(const char* text, int32_t depth);
    int32_t getDepth() const { return openElements_.getCount(); }

private:
    bool writeLine(const char* text, int32_t length, int32_t depth);

    FStream* stream_;
    CmStack openElements_;
    int32_t options_;
};

} // namespace lumetra
