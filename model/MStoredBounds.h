#pragma once
// Bounds for readers of stored counts and lengths: what remains of the stream an archive
// reads from.

#include "foundation/object/CmObject.h"
#include "foundation/object/FArchive.h"

#include <cstdint>

namespace lumetra {

class FByteStream;

// A stored object of the class with a reference for the caller, or none: what was read of
// another class is given back at once.
template <class T>
T* readObjectOf(FArchive& archive, const char* className)
{
    CmObject* object = archive.readObject(className, true);
    auto* typed = dynamic_cast<T*>(object);
    if (!typed && object)
        object->release();
    return typed;
}

// The bytes between the position and the end of the stream; -1 when the stream cannot
// tell (then readers rely on making progress instead).
int64_t remainingBytes(FByteStream* stream);

} // namespace lumetra
