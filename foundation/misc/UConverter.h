#pragma once
// The global list of data filters: each filter converts objects of one class into new
// objects of another, both named by class name. Data packages draw their conversions
// from it, in registration order.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class UObjectFilter : public FShared {
    LUMETRA_DECLARE_CLASS(UObjectFilter, FShared)
public:
    UObjectFilter() = default;
    UObjectFilter(const char* sourceClass, const char* targetClass);
    CmObject* clone() const override { return new UObjectFilter(*this); }

    // Never null: "" when unset.
    virtual const char* getSourceClassName() const { return source_ ? source_ : ""; }
    virtual const char* getTargetClassName() const { return target_ ? target_ : ""; }
    // True when this filter can convert the object; the base can convert nothing.
    virtual bool canConvert(CmObject* object);
    // A new object of the target class, owned by the caller, or null.
    virtual CmObject* convert(CmObject* object);

private:
    // Class names are the names of registered classes, which live until exit.
    const char* source_ = nullptr;
    const char* target_ = nullptr;
};

class UConverter {
public:
    // The process-wide list, made on first use.
    static UConverter& getConverter();

    // Appends a filter, taking a reference of its own; null is refused.
    bool addFilter(UObjectFilter* filter);
    // Drops a filter, releasing the list's reference; false when it is not listed.
    bool removeFilter(UObjectFilter* filter);
    int32_t getFilterCount() const { return int32_t(filters_.size()); }
    // The filter at that place in registration order, or null.
    UObjectFilter* getFilter(int32_t index) const;

    // File filters, kept apart from the object filters: appends one with a reference of
    // its own (null is refused); the first one whose target class is `className`, or null.
    bool addFileFilter(UFileFilter* filter);
    UFileFilter* findFileFilterForClass(const char* className) const;
    int32_t getFileFilterCount() const { return int32_t(fileFilters_.size()); }

    // For tests: releases every filter.
    void reset();

private:
    UConverter() = default;
    std::vector<UObjectFilter*> filters_;
    std::vector<UFileFilter*> fileFilters_;
};

} // namespace lumetra
