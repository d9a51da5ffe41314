// The file half of the converter (see foundation/misc/UConverter.h): lookups by file
// type and the stream operations, here beside the streams and file types they use.

#include <cstring>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/misc/UConverter.h"
#include "foundation/object/FClassRegistry.h"
#include "persistence/files/FFileType.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {

// A null type sets no condition. With a type, a filter that names no file type never fits, and the
// filter's own type does the matching.
bool typeFits(const UFileFilter* filter, const FFileType* type)
{
    return !type || (filter->getFileType() && filter->getFileType()->matches(*type));
}

} // namespace

// List order decides: the first filter in fileFilters_ that passes both tests wins. A null object
// or type drops its test, so two nulls give the first filter.
UFileFilter* UConverter::findFileFilterForObject(CmObject* object, const FFileType* type) const
{
    for (UFileFilter* filter : fileFilters_)
        if ((!object || filter->accepts(object)) && typeFits(filter, type))
            return filter;
    return nullptr;
}

UFileFilter* UConverter::findFileFilterForClass(const char* className, const FFileType* type) const
{
    for (UFileFilter* filter : fileFilters_)
        if ((!className || std::strcmp(filter->getTargetClassName(), className) == 0) && typeFits(filter, type))
            return filter;
    return nullptr;
}

// The caller gets a list to release, or null when nothing can be exported, never an empty list.
CmLinkedList* UConverter::getExportTypes(CmObject* object) const
{
    if (!object)
        return nullptr;
    auto* types = new CmLinkedList;
    types->setOwnershipMode(CmContainer::kModeOwned);
    for (UFileFilter* filter : fileFilters_) {
        const FFileType* type = filter->getFileType();
        if (!type || !filter->canWrite() || !object->isA(filter->getTargetClassName()))
            continue;
        // Two filters that write equal types give one entry. The list gets a copy of the type,
        // because it owns its elements and the original stays with the filter.
        bool listed = false;
        for (int32_t i = 0; i < types->getCount() && !listed; ++i)
            listed = static_cast<const FFileType*>(types->at(i))->isEqual(type);
        if (!listed)
            types->addLast(new FFileType(*type));
    }
    if (types->isEmpty()) {
        types->release();
        return nullptr;
    }
    return types;
}

// Asks the same first fitting filter that exportObject would use, so both settle on one filter.
bool UConverter::canExport(CmObject* object, const FFileType& type) const
{
    const UFileFilter* filter = object ? findFileFilterForObject(object, &type) : nullptr;
    return filter && filter->canWrite();
}

bool UConverter::exportObject(CmObject* object, FStream& stream) const
{
    UFileFilter* filter = object ? findFileFilterForObject(object, &stream.getFileType()) : nullptr;
    if (!filter || !filter->canWrite())
        return false;
    // The filter holds the stream just for this call; clearing it afterwards, on failure too,
    // leaves no pointer to a stream the caller may destroy.
    filter->setStream(&stream);
    const bool written = filter->write(object);
    filter->setStream(nullptr);
    return written;
}

bool UConverter::canImport(const FFileType& type, const char* className) const
{
    // Only file filters import: reading through an object filter is not offered.
    const UFileFilter* filter = className ? findFileFilterForClass(className, &type) : nullptr;
    return filter && filter->canRead();
}

// The new object belongs to the caller. Without a class name no filter is sought and the result is
// null.
CmObject* UConverter::importObject(FStream& stream, const char* className) const
{
    UFileFilter* filter = className ? findFileFilterForClass(className, &stream.getFileType()) : nullptr;
    if (!filter || !filter->canRead())
        return nullptr;
    CmObject* object = FClassRegistry::getRegistry().createObject(className);
    if (!object)
        return nullptr;
    filter->setStream(&stream);
    const bool read = filter->read(object);
    filter->setStream(nullptr);
    // A failed read may have filled the object in part, so it is released rather than handed out.
    if (!read) {
        object->release();
        return nullptr;
    }
    return object;
}

} // namespace lumetra
