/*
 * Supplies the base filter's refusals: reading and writing both report failure without looking at
 * the object.
 */
#include "foundation/misc/UFileFilter.h"

namespace lumetra {

UFileFilter::UFileFilter(const FFileType* fileType, const char* targetClass)
    : fileType_(fileType), targetClass_(targetClass)
{
}

bool UFileFilter::read(CmObject*) { return false; }

bool UFileFilter::write(CmObject*) { return false; }

} // namespace lumetra
