#include "foundation/object/FArchive.h"

#include "foundation/object/FClass.h"

#include <cstring>

namespace lumetra {

FClassFilter::~FClassFilter() = default;

bool FClassAllowList::allows(const FClass& record) const
{
    for (const char* name : names_)
        if (record.isClass(name))
            return true;
    return false;
}

FArchive::~FArchive() = default;

bool FArchive::allowsClass(const FClass& record) const
{
    return !classFilter_ || classFilter_->allows(record);
}

int32_t FArchive::getStoredClassVersion(const char*) { return 0; }

bool FArchive::holdObject(CmObject*) { return false; }

} // namespace lumetra
