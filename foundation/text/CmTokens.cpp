/*
 * Cuts a text into tokens on demand: a call of next moves a cursor through the CmString the object
 * holds and stores the token, the running offset and the separator that ended it. Equality and
 * order look at the source alone, not at how far the cutting has come. Since the cursor points
 * into the object's own source, copying or assigning starts again at the beginning.
 */
#include "foundation/text/CmTokens.h"

#include "foundation/object/FClass.h"

#include <cstring>

namespace lumetra {

CmTokens::CmTokens(const char* text) : source_(text), cursor_(source_.text()) {}

CmTokens::CmTokens(const CmTokens& other)
    : CmObject(other),
      source_(other.source_),
      cursor_(source_.text()),
      token_(other.token_),
      lastSeparator_(other.lastSeparator_)
{
}

CmTokens& CmTokens::operator=(const CmTokens& other)
{
    if (this != &other) {
        source_ = other.source_;
        token_ = other.token_;
        lastSeparator_ = other.lastSeparator_;
        // Taken after source_ is assigned, since the assignment can replace the characters the old
        // cursor points to.
        cursor_ = source_.text();
        offset_ = 0;
    }
    return *this;
}

const char* CmTokens::next(const char* separators)
{
    if (!separators)
        separators = "";
    if (*cursor_ == 0) {
        token_.getStr().assign(nullptr);
        lastSeparator_ = 0;
        return token_.text();
    }
    const auto skipped = static_cast<int32_t>(std::strspn(cursor_, separators));
    cursor_ += skipped;
    offset_ += skipped;
    if (*cursor_ == 0) {
        token_.getStr().assign(nullptr);
        return token_.text();
    }
    const auto length = static_cast<int32_t>(std::strcspn(cursor_, separators));
    lastSeparator_ = cursor_[length];
    token_.getStr().assign(cursor_, length);
    // The cursor stops on the separator, which the next call skips: "a,,b" with "," gives a at
    // offset 1, then b at offset 4.
    cursor_ += length;
    offset_ += length;
    return token_.text();
}

namespace {
const CmTokens* asTokens(const CmObject* object)
{
    return object && object->isA("CmTokens") ? static_cast<const CmTokens*>(object) : nullptr;
}
} // namespace

bool CmTokens::isEqual(const CmObject* other) const
{
    const CmTokens* t = asTokens(other);
    return t ? source_.isEqual(&t->source_) : other == this;
}

int32_t CmTokens::compare(const CmObject* other) const
{
    const CmTokens* t = asTokens(other);
    return t ? source_.compare(&t->source_) : CmObject::compare(other);
}

void registerTokenClasses()
{
    registerClass<CmTokens>(CmObject::classRecord(), &createDefaultInstance<CmTokens>);
}

} // namespace lumetra
