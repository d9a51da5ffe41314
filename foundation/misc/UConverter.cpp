#include "foundation/misc/UConverter.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

namespace lumetra {

UObjectFilter::UObjectFilter(const char* sourceClass, const char* targetClass)
    : source_(sourceClass), target_(targetClass)
{
}

bool UObjectFilter::canConvert(CmObject*) { return false; }
CmObject* UObjectFilter::convert(CmObject*) { return nullptr; }

UConverter& UConverter::getConverter()
{
    static UConverter* converter = new UConverter; // never destroyed: filters may outlive main
    return *converter;
}

bool UConverter::addObjectFilter(UObjectFilter* filter)
{
    if (!filter)
        return false;
    filters_.push_back(filter);
    return true;
}

bool UConverter::removeFilter(UObjectFilter* filter)
{
    auto it = std::find(filters_.begin(), filters_.end(), filter);
    if (it == filters_.end())
        return false;
    filters_.erase(it);
    filter->release();
    return true;
}

UObjectFilter* UConverter::getFilter(int32_t index) const
{
    return index >= 0 && index < getFilterCount() ? filters_[size_t(index)] : nullptr;
}

namespace {

bool qualifies(UObjectFilter* filter, CmObject* object, const char* className)
{
    if (std::strcmp(object->getClassName(), filter->getSourceClass()) != 0)
        return false;
    const FClass* target = FClassRegistry::getRegistry().findClass(filter->getTargetClass());
    return target && target->isA(className) && filter->canConvert(object);
}

} // namespace

UObjectFilter* UConverter::findFilter(CmObject* object, const char* className) const
{
    if (!object || !className)
        return nullptr;
    for (UObjectFilter* filter : filters_)
        if (qualifies(filter, object, className))
            return filter;
    return nullptr;
}

CmObject* UConverter::convert(CmObject* object, const char* className) const
{
    if (!object || !className)
        return nullptr;
    for (UObjectFilter* filter : filters_)
        if (qualifies(filter, object, className))
            if (CmObject* result = filter->convert(object))
                return result;
    return nullptr;
}

bool UConverter::addFileFilter(UFileFilter* filter)
{
    if (!filter)
        return false;
    fileFilters_.push_back(filter);
    return true;
}

void UConverter::reset()
{
    std::vector<UObjectFilter*> filters;
    filters.swap(filters_);
    for (UObjectFilter* filter : filters)
        filter->release();
    std::vector<UFileFilter*> fileFilters;
    fileFilters.swap(fileFilters_);
    for (UFileFilter* filter : fileFilters)
        filter->release();
}

void registerConverterClasses()
{
    registerClass<UObjectFilter>(FShared::classRecord(), &createDefaultInstance<UObjectFilter>);
    registerClass<UFileFilter>(FShared::classRecord(), &createDefaultInstance<UFileFilter>);
}

} // namespace lumetra
