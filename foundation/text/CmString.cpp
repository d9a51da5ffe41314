/*
 * Wraps the text value as a framework object whose equality and order follow its characters, and
 * so the process-wide case switch, when the other object is a CmString too.
 */
#include "foundation/text/CmString.h"

#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
const CmString* asString(const CmObject* object)
{
    return object && object->isA("CmString") ? static_cast<const CmString*>(object) : nullptr;
}
} // namespace

bool CmString::isEqual(const CmObject* other) const
{
    const CmString* s = asString(other);
    return s ? text_.compare(s->text_) == 0 : other == this;
}

int32_t CmString::compare(const CmObject* other) const
{
    const CmString* s = asString(other);
    return s ? text_.compare(s->text_) : CmObject::compare(other);
}

int32_t CmString::hash(int32_t tableSize) const
{
    if (tableSize < 1)
        return 0;
    // Reducing at every step keeps h below tableSize, so h * 64 cannot overflow. "ab" with size
    // 101 gives 97, then (98 + 6208) % 101 = 44.
    int64_t h = 0;
    for (const char* p = text_.text(); *p; ++p) {
        h = (static_cast<signed char>(*p) + h * 64) % tableSize;
        if (h < 0)
            h += tableSize;
    }
    return static_cast<int32_t>(h);
}

std::ostream& CmString::printOn(std::ostream& out) const { return text_.printOn(out); }

void registerStringClasses()
{
    registerClass<CmString>(FShared::classRecord(), &createDefaultInstance<CmString>);
}

} // namespace lumetra
