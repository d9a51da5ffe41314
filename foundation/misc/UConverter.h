#pragma once
// The process-wide registry of data converters, in two ordered lists: object filters,
// each turning an object of one class into a new object of another (both named by class
// name), and file filters, each reading or writing objects of one class from or to
// streams of one file type. Data packages, the clipboard and drag and drop convert
// through it; registration order is lookup order.
//
// The object half lives here. The file half (the members taking file types and streams)
// is defined in the persistence layer, which owns streams and file types.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class CmLinkedList;
class FFileType;
class FStream;

class UObjectFilter : public FShared {
    LUMETRA_DECLARE_CLASS(UObjectFilter, FShared)
public:
    UObjectFilter() = default;
    UObjectFilter(const char* sourceClass, const char* targetClass);
    CmObject* clone() const override { return new UObjectFilter(*this); }

    // Never null: "" when unset.
    virtual const char* getSourceClass() const { return source_ ? source_ : ""; }
    virtual const char* getTargetClass() const { return target_ ? target_ : ""; }
    const char* getSourceClassName() const { return getSourceClass(); }
    const char* getTargetClassName() const { return getTargetClass(); }
    // True when this filter can convert the object; the base can convert nothing.
    virtual bool canConvert(CmObject* object);
    // A new object of the target class, owned by the caller, or null.
    virtual CmObject* convert(CmObject* object);

private:
    // Class names are the names of registered classes, which live until exit.
    const char* source_ = nullptr;
    const char* target_ = nullptr;
};

// Walks the object filters in registration order; made by newObjectFilterIterator and
// deleted by the caller. Adding or removing filters while it walks is not allowed.
class UObjectFilterIterator {
public:
    explicit UObjectFilterIterator(const std::vector<UObjectFilter*>& filters) : filters_(filters) {}
    // The next filter, or null after the last.
    UObjectFilter* next() { return index_ < filters_.size() ? filters_[index_++] : nullptr; }

private:
    const std::vector<UObjectFilter*>& filters_;
    size_t index_ = 0;
};

class UConverter {
public:
    // The process-wide registry, made on first use.
    static UConverter& getConverter();

    // Appends a filter and takes over the caller's reference (released by removeFilter
    // and reset); null is refused. addFilter is the older name.
    bool addObjectFilter(UObjectFilter* filter);
    bool addFilter(UObjectFilter* filter) { return addObjectFilter(filter); }
    // Drops a filter, releasing the list's reference; false when it is not listed.
    bool removeFilter(UObjectFilter* filter);
    int32_t getFilterCount() const { return int32_t(filters_.size()); }
    // The filter at that place in registration order, or null.
    UObjectFilter* getFilter(int32_t index) const;
    UObjectFilterIterator* newObjectFilterIterator() const { return new UObjectFilterIterator(filters_); }

    // The first object filter whose source class is exactly the object's class, whose
    // target class is registered and is or derives from `className`, and that can
    // convert the object; null when none (or no object).
    UObjectFilter* findFilter(CmObject* object, const char* className) const;
    bool canConvert(CmObject* object, const char* className) const { return findFilter(object, className) != nullptr; }
    // The first non-null conversion among those filters, owned by the caller, or null.
    CmObject* convert(CmObject* object, const char* className) const;

    // Appends a file filter and takes over the caller's reference; null is refused.
    bool addFileFilter(UFileFilter* filter);
    int32_t getFileFilterCount() const { return int32_t(fileFilters_.size()); }

    // The first file filter whose class name is exactly the object's class (any class
    // without an object) and whose file type matches `type` (any type without one).
    UFileFilter* findFileFilterForObject(CmObject* object, const FFileType* type) const;
    // The same by class name (exact text; any class without a name).
    UFileFilter* findFileFilterForClass(const char* className, const FFileType* type = nullptr) const;
    // A new list owning copies of the file types of every writing filter whose class the
    // object is or derives from, each type once; null when there is none.
    CmLinkedList* getExportTypes(CmObject* object) const;
    bool canExport(CmObject* object, const FFileType& type) const;
    // Writes the object through the filter for its exact class and the stream's file
    // type; false without one or when the write fails.
    bool exportObject(CmObject* object, FStream& stream) const;
    bool canImport(const FFileType& type, const char* className) const;
    // A new object of the class read from the stream by the filter for the class and the
    // stream's file type, owned by the caller; null when there is no such filter or the
    // read fails (the half-made object is released).
    CmObject* importObject(FStream& stream, const char* className) const;

    // For tests: releases every filter.
    void reset();

private:
    UConverter() = default;
    std::vector<UObjectFilter*> filters_;
    std::vector<UFileFilter*> fileFilters_;
};

} // namespace lumetra
