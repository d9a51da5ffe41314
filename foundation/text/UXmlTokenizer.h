#pragma once
// UXmlTokenizer: reads the small XML dialect of translation documents from a byte buffer in
// one recursive pass. It builds no tree: every start tag, text, comment and processing
// instruction goes to a virtual handler, and a handler that wants an element's content calls
// parse again with the element's name, so the nesting of the document becomes the nesting
// of calls. It knows no encoding beyond ASCII; a zero byte ends the document.
//
// Each nesting level has a scratch space of 32000 bytes for the names, values or text of one
// token. The spaces live on the heap, kept by depth and reused, so deep documents cost no
// stack; nesting is limited to kMaxDepth levels.

#include <cstdint>
#include <memory>
#include <vector>

namespace lumetra {

class UXmlTokenizer {
public:
    static constexpr int32_t kScratchSize = 32000;
    static constexpr int32_t kMaxAttributes = 64;
    // Far beyond any translation document; a merged document may come from a skin.
    static constexpr int32_t kMaxDepth = 64;

    // Over `length` bytes of `data` (length 0: up to the terminating zero). The data is not
    // copied and must outlive the tokenizer.
    UXmlTokenizer(const char* data, int32_t length);
    virtual ~UXmlTokenizer();
    UXmlTokenizer(const UXmlTokenizer&) = delete;
    UXmlTokenizer& operator=(const UXmlTokenizer&) = delete;

    // A run of character data; false stops the parse.
    virtual bool onText(const char* text) = 0;
    // The text between "<?" and "?>"; the answer is not examined.
    virtual bool onProcessingInstruction(const char* text);
    // The text between "<!--" and "-->"; the answer is not examined.
    virtual bool onComment(const char* text);
    // A start tag with `count` attributes in document order; isEmpty for the "/>" form.
    // False stops the parse.
    virtual bool onStartTag(const char* name, bool isEmpty, int32_t count, const char* const* names,
                            const char* const* values) = 0;
    // Read character data (or, below, a quoted value: the cursor stands on the opening quote)
    // into out .. outEnd, zero-terminated; answer the position after the terminator, or null
    // after setting the error text.
    virtual char* readText(char* out, char* outEnd);
    virtual char* readAttributeValue(char* out, char* outEnd);
    // One byte on; answers the new current character (0 at the end of the data).
    virtual int32_t advance();

    // With endTag null reads the whole document; with the name of the element just started,
    // its content up to and including its end tag. False on a failure (getErrorText says
    // which) and on data that ends inside an element.
    bool parse(const char* endTag);

    // The first failure's message; null while none occurred.
    const char* getErrorText() const { return errorText_; }

protected:
    // Stores the message (the first one stays) and answers false.
    bool fail(const char* text);
    int32_t current() const { return current_; }
    // Whether the byte `offset` after the cursor lies inside the data.
    bool inside(int64_t offset) const { return cursor_ + offset < dataEnd_; }
    static bool isWhiteSpace(int32_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
    void skipWhiteSpace();

    const char* dataStart_;
    const char* dataEnd_;
    const char* cursor_;
    const char* errorText_ = nullptr;
    int32_t current_;

private:
    struct Level {
        char scratch[kScratchSize];
        const char* names[kMaxAttributes];
        const char* values[kMaxAttributes];
    };

    // The names reader: element, attribute and end-tag names.
    char* readName(char* out, char* outEnd);
    // One character of the default readers, references decoded; false on a bad reference.
    bool decodeCharacter(char*& out);
    char* readDelimited(char* out, char* outEnd, int32_t quote, const char* tooLong);
    bool parseComment(Level& level);
    bool parseProcessingInstruction(Level& level);
    bool parseStartTag(Level& level);
    void setCursor(const char* position);

    std::vector<std::unique_ptr<Level>> levels_;
    int32_t depth_ = 0;
};

// The byte a named entity of the default readers stands for; '?' for an unknown name.
uint8_t xmlEntityByte(const char* name);

} // namespace lumetra
