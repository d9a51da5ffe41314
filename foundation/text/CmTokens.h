#pragma once
// CmTokens: splits a text into tokens at any of a set of separator characters. Runs of
// separators (leading, repeated, trailing) never yield empty tokens.

#include "foundation/text/CmString.h"

namespace lumetra {

class CmTokens : public CmObject {
    LUMETRA_DECLARE_CLASS(CmTokens, CmObject)
public:
    CmTokens() : CmTokens(nullptr) {}
    explicit CmTokens(const char* text);
    // Copies the source, the token and the last separator; the copy starts again at the
    // beginning of its source.
    CmTokens(const CmTokens& other);
    CmTokens& operator=(const CmTokens& other);

    // The next token's characters ("" when the text has no further token).
    // `separators` is a zero-terminated set of characters.
    const char* next(const char* separators);

    const CmString& getSource() const { return source_; }
    const CmString& getToken() const { return token_; }
    // Characters of the source before the end of the current token.
    int32_t getOffset() const { return offset_; }
    // The separator that ended the latest token: 10 at construction, 0 once the text ran out.
    char getLastSeparator() const { return lastSeparator_; }

    CmObject* clone() const override { return new CmTokens(*this); }
    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    int32_t hash(int32_t tableSize) const override { return source_.hash(tableSize); }
    std::ostream& printOn(std::ostream& out) const override { return source_.printOn(out); }

private:
    CmString source_;
    const char* cursor_;
    int32_t offset_ = 0;
    CmString token_;
    char lastSeparator_ = '\n';
};

} // namespace lumetra
