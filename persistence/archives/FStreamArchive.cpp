/*
 * Passes contents and texts on, refusing a null object, and tracks which objects are being written
 * without a back-reference.
 */
#include "persistence/archives/FStreamArchive.h"

#include "foundation/text/CmStr.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

FStreamArchive::FStreamArchive(FStream* stream, bool writing) : FArchive(stream, writing), fstream_(stream) {}

bool FStreamArchive::writeContents(CmObject* object) { return object && object->write(*this); }

bool FStreamArchive::readContents(CmObject* object) { return object && readBody(object); }

bool FStreamArchive::writeString(const CmStr& text) { return text.write(*this); }

bool FStreamArchive::readString(CmStr& text) { return text.read(*this); }

bool FStreamArchive::enterUncounted(const CmObject* object)
{
    // Only objects still being written are listed, so the same object may follow itself as a
    // sibling but not lie inside itself.
    for (const CmObject* open : uncounted_)
        if (open == object)
            return false;
    uncounted_.push_back(object);
    return true;
}

} // namespace lumetra
