#pragma once
// FFileSystem: the interface through which the program reads, writes and manages files:
// streams on paths, removing, renaming, moving and copying items, folders, sizes and
// times, and folder listings through FFileIterator. The native file system implements
// it, and so do the virtual file system and the file archives. The interface carries two
// algorithms that work on any file system: the copy of a file between two file systems in
// 64 KB blocks with progress and cancel, and the count of a folder's entries.
//
// Operations answer false, null or 0 on failure and never throw. Streams come back with
// one reference that closeFile gives up; iterators come back with one reference, which
// their user releases.

#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class CmStr;
class CmTime;
class FPath;
class FStream;
class ProgressForwarder;

// Open mode words. The native file system looks only at the bits of kOpenReadWriteMask:
// either of them asks for read and write access. The generic copy opens its source with
// kOpenForReading and creates its target with kOpenForWriting.
enum FOpenMode : int32_t {
    kOpenForWriting = 2,
    kOpenForReading = 5,
    kOpenReadWriteMask = 2 | 8,
};

// Lists one folder. The folder path is not retained: the creator keeps it alive while the
// iterator lives.
class FFileIterator : public FShared {
    LUMETRA_DECLARE_CLASS(FFileIterator, FShared)
public:
    explicit FFileIterator(FPath* folder = nullptr) : folder_(folder) {}
    FFileIterator(const FFileIterator& other) = default;
    CmObject* clone() const override { return new FFileIterator(*this); }

    // The entry at the current position without advancing, or null. The path belongs to
    // the iterator and is valid until the next getEntry or next; copy what you keep.
    virtual FPath* getEntry() { return nullptr; }
    // getEntry, then one position on.
    virtual FPath* next() { return nullptr; }
    // Back to the first entry.
    virtual void reset() {}

    FPath* getFolder() const { return folder_; }

protected:
    FPath* folder_ = nullptr;
};

class FFileSystem : public FShared {
    LUMETRA_DECLARE_CLASS(FFileSystem, FShared)
public:
    FFileSystem() = default;
    FFileSystem(const FFileSystem& other) = default;
    CmObject* clone() const override { return new FFileSystem(*this); }

    // The error outputs may be null; they receive the file system's error code (0 for
    // none) and, for a code other than 0, its text.
    virtual FStream* createFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                                CmStr* errorText = nullptr);
    virtual FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                              CmStr* errorText = nullptr);
    // Gives up the stream's reference; the outputs receive the first error the stream met.
    virtual bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr);
    virtual bool removeFile(FPath* path);
    virtual bool exists(FPath* path);
    virtual bool renameFile(FPath* path, const char* newName);
    virtual bool moveFile(FPath* source, FPath* target, bool updateSource);
    // The generic copy within this file system, without overwriting. Answers the target
    // path (no reference added) or null.
    virtual FPath* copyFile(FPath* source, FPath* target, ProgressForwarder* progress);
    // Folder dialogs; null here.
    virtual FPath* chooseOrCreateFolder(const char* title, FPath* start);
    virtual FPath* chooseFolder(const char* title, FPath* start);
    virtual bool createFolder(FPath* path);
    virtual bool setCurrentFolder(FPath* path);
    virtual bool getVolumeName(FPath* path, CmStr& name);
    virtual bool removeFolder(FPath* path, bool recursive);
    // True here, with the outputs untouched.
    virtual bool getFileTimes(FPath* path, CmTime* modified, CmTime* created);
    // The low 32 bits of the byte count; 0 when unknown.
    virtual int32_t getFileSize(FPath* path);
    virtual int32_t getStreamSize(FStream* stream);
    // No file system answers anything but false.
    virtual bool reservedQuery() { return false; }
    // True here: no file system but the native one knows what a valid name is.
    virtual bool makeValidName(CmStr& name);
    virtual FFileIterator* createIterator(FPath* folder);
    // The generic count: files, and with countFolders the folders too; with recursive
    // the entries of the sub-folders are added.
    virtual int32_t countEntries(FPath* folder, bool countFolders, bool recursive);

    // Copies a file from one file system to another in 65536-byte blocks, reporting to
    // the progress forwarder (which may be null) and stopping when its cancel flag is set.
    // A short write, a read or close error, or a cancel removes the target; a source that
    // cannot be opened or a target that cannot be created leaves no target behind.
    // Answers target (no reference added) or null.
    static FPath* copyBetween(FFileSystem& sourceSystem, FPath* source, FFileSystem& targetSystem, FPath* target,
                              ProgressForwarder* progress, bool overwrite);
};

} // namespace lumetra
