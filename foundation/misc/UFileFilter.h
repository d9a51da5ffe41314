#pragma once
// A filter between a file and a document object: the stream it reads or writes, the file
// type it handles and the class of object it fills or writes. Callers set the stream
// before importing or exporting; a subclass implements what it can do, the base can do
// nothing.

#include <cstdint>
#include <cstring>

#include "foundation/object/FShared.h"

namespace lumetra {

class FFileType;
class FStream;

class UFileFilter : public FShared {
    LUMETRA_DECLARE_CLASS(UFileFilter, FShared)
public:
    UFileFilter() = default;
    UFileFilter(const FFileType* fileType, const char* targetClass);
    UFileFilter(const UFileFilter& other) = default;
    CmObject* clone() const override { return new UFileFilter(*this); }

    // Not owned: the caller keeps the stream open while the filter runs. Filters that start
    // per-stream state when handed a stream override it.
    virtual void setStream(FStream* stream) { stream_ = stream; }
    FStream* getStream() const { return stream_; }
    // Registered file types live until exit.
    const FFileType* getFileType() const { return fileType_; }
    void setFileType(const FFileType* type) { fileType_ = type; }
    // The class the filter reads and writes; never null: "" when unset. (getClassName
    // is every object's own class name.)
    const char* getTargetClassName() const { return targetClass_ ? targetClass_ : ""; }
    // The object's class is exactly the filter's (base classes do not count).
    virtual bool accepts(CmObject* object) const
    {
        return object && std::strcmp(object->getClassName(), getTargetClassName()) == 0;
    }

    virtual bool canRead() const { return false; }
    // Fills the target from the stream; false when nothing could be read.
    virtual bool read(CmObject* target);
    virtual bool canWrite() const { return false; }
    // Writes the target to the stream; false when the file is not complete.
    virtual bool write(CmObject* target);
    // The callers' names of read and write.
    virtual bool canImport() const { return canRead(); }
    virtual bool import(CmObject* target) { return read(target); }
    virtual bool canExport() const { return canWrite(); }
    virtual bool exportTo(CmObject* target) { return write(target); }

private:
    FStream* stream_ = nullptr;
    const FFileType* fileType_ = nullptr;
    // A registered class name, which lives until exit.
    const char* targetClass_ = nullptr;
};

} // namespace lumetra
