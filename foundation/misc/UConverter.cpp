#include "foundation/misc/UConverter.h"

#include <algorithm>
#include <cstring>

#include "foundation/object/FClass.h"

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

bool UConverter::addFilter(UObjectFilter* filter)
{
    if (!filter)
        return false;
    filter->retain();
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

bool UConverter::addFileFilter(UFileFilter* filter)
{
    if (!filter)
        return false;
    filter->retain();
    fileFilters_.push_back(filter);
    return true;
}

UFileFilter* UConverter::findFileFilterForClass(const char* className) const
{
    if (!className)
        return nullptr;
    for (UFileFilter* filter : fileFilters_)
        if (std::strcmp(filter->getTargetClassName(), className) == 0)
            return filter;
    return nullptr;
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
