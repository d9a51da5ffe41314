#pragma once
// FVFileSystem: a part of the storage presented as a file system of its own, with "/" as
// its root: a native folder seen as if it were the whole disk, or one file that a
// registered handler mounts as a file system (a resource archive is one). Every
// operation maps its virtual paths to paths of the backing file system and forwards;
// paths handed back are mapped the other way. A read-only one refuses every change.
//
// Virtual paths never step out of the root: a "." or ".." part maps to nothing.

#include "persistence/files/FFileSystem.h"
#include "persistence/files/FFileType.h"

namespace lumetra {

class FNPath;

// One mountable file type: a mount function answers a new file system over the file
// (one reference) or null.
class FVfsHandler : public CmObject {
    LUMETRA_DECLARE_CLASS(FVfsHandler, CmObject)
public:
    using Mount = FFileSystem* (*)(FNPath* path);

    FVfsHandler() = default;
    FVfsHandler(const FFileType& type, Mount mount) : type_(type), mount_(mount) {}
    FVfsHandler(const FVfsHandler& other) = default;
    CmObject* clone() const override { return new FVfsHandler(*this); }

    // Appends a handler to the process-wide list; handlers are never removed.
    static void registerHandler(const FFileType& type, Mount mount);
    // The first handler whose type matches, in registration order; null when none.
    static const FVfsHandler* findHandler(const FFileType& type);
    // Empties the list (tests).
    static void resetHandlersForTesting();

    const FFileType& getFileType() const { return type_; }
    Mount getMount() const { return mount_; }

private:
    FFileType type_;
    Mount mount_ = nullptr;
};

class FVFileSystem : public FFileSystem {
    LUMETRA_DECLARE_CLASS(FVFileSystem, FFileSystem)
public:
    enum Access : int32_t { kRead = 1, kWrite = 2 };

    // No backing system, no root and no access: every operation fails.
    FVFileSystem() = default;
    // Over a native folder, or over a file that a handler mounts.
    FVFileSystem(FNPath* path, bool readOnly);
    FVFileSystem(const FVFileSystem&) = delete;
    FVFileSystem& operator=(const FVFileSystem&) = delete;
    ~FVFileSystem() override;
    CmObject* clone() const override { return nullptr; }

    // True when there is a backing file system.
    bool isValid() override { return backing_ != nullptr; }
    bool isReadOnly() const { return (access_ & kWrite) == 0; }
    FFileSystem* getBackingSystem() const { return backing_; }

    // The backing path of a virtual path, or of a backing path the virtual one (new
    // references); mapPath answers null for a path with a "." or ".." part.
    virtual FPath* mapPath(FPath* path);
    virtual FPath* unmapPath(FPath* path);

    FStream* createFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                        CmStr* errorText = nullptr) override;
    FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                      CmStr* errorText = nullptr) override;
    bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    bool renameFile(FPath* path, const char* newName) override;
    bool moveFile(FPath* source, FPath* target, bool updateSource) override;
    // Refused when read-only. Answers target, or (when the backing system copied into a
    // folder) a new virtual path with one reference for the caller; null on failure.
    FPath* copyFile(FPath* source, FPath* target, ProgressForwarder* progress) override;
    FPath* chooseOrCreateFolder(const char* title, FPath* start) override;
    // Always null.
    FPath* chooseFolder(const char* title, FPath* start) override;
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    bool getVolumeName(FPath* path, CmStr& name) override;
    bool removeFolder(FPath* path, bool recursive) override;
    bool getFileTimes(FPath* path, CmTime* modified, CmTime* created) override;
    int32_t getFileSize(FPath* path) override;
    int32_t getStreamSize(FStream* stream) override;
    bool makeValidName(CmStr& name) override;
    FFileIterator* createIterator(FPath* folder) override;

private:
    bool canWrite() const { return backing_ && (access_ & kWrite); }

    FFileSystem* backing_ = nullptr;
    FNPath* root_ = nullptr;
    int32_t access_ = 0;
};

// Lists a virtual folder: the backing system's listing, its entries as virtual paths.
class FVFileIterator : public FFileIterator {
    LUMETRA_DECLARE_CLASS(FVFileIterator, FFileIterator)
public:
    FVFileIterator() = default;
    FVFileIterator(FVFileSystem* system, FPath* folder);
    FVFileIterator(const FVFileIterator&) = delete;
    FVFileIterator& operator=(const FVFileIterator&) = delete;
    ~FVFileIterator() override;
    CmObject* clone() const override { return nullptr; }

    // The iterator owns the answer until the next query.
    FPath* getEntry() override;
    FPath* next() override;
    void reset() override;

private:
    FVFileSystem* system_ = nullptr;
    FFileIterator* backing_ = nullptr;
    FPath* current_ = nullptr;
    FPath* mappedFolder_ = nullptr;
};

} // namespace lumetra
