#pragma once
// FFileArchive: the contents of one archive file seen as a file system. A tree of folder
// and file entries comes from the file's directory; stored files are read in place
// through stream windows; files created or changed through the file-system interface
// live in a change cache (a folder below the temporary folder) until the archive is
// rewritten. The format itself (directory, stored bytes, entry kind) belongs to a
// subclass such as FResourceArchive.
//
// Paths inside an archive are FPath values with "/" as separator and "/" as the root.
// Entry names are one path component: never empty, ".", "..", longer than 255 bytes or
// holding a "/" (such a name would let an entry's cached copy or an extracted file land
// outside its folder).

#include "foundation/containers/CmIDLinkedList.h"
#include "persistence/files/FFileSystem.h"

namespace lumetra {

class FNPath;
class FStreamProxy;

class FFileArchiveNode : public CmILink {
    LUMETRA_DECLARE_CLASS(FFileArchiveNode, CmILink)
public:
    enum State : int32_t {
        kRemoved = 1,
        // The current content is the cached copy.
        kChanged = 2,
    };

    FFileArchiveNode();
    // A copy has the state but neither parent nor children.
    FFileArchiveNode(const FFileArchiveNode& other);
    FFileArchiveNode& operator=(const FFileArchiveNode&) = delete;
    ~FFileArchiveNode() override = default;

    virtual bool isFolder() const = 0;
    virtual void getEntryName(CmStr& out) const = 0;
    virtual void getName(CmStr& out) const = 0;
    virtual void setName(const char* text) = 0;
    virtual int64_t getOffset() const = 0;
    virtual int64_t getSize() const = 0;

    // The same name without regard to case, and the same kind.
    bool isEqual(const CmObject* other) const override;
    // Folders before files, then names without regard to case.
    int32_t compare(const CmObject* other) const override;

    FFileArchiveNode* getParent() const { return parent_; }
    CmILinkedList& getChildren() { return children_; }
    const CmILinkedList& getChildren() const { return children_; }
    // Appends a child (the node owns it from now on).
    void addChild(FFileArchiveNode* child);
    // The first child of that name (without regard to case), or null; with foldersOnly
    // files do not count.
    FFileArchiveNode* findChild(const char* name, bool foldersOnly = false) const;

    int32_t getState() const { return state_; }
    void setState(int32_t state) { state_ = state; }
    bool isRemoved() const { return (state_ & kRemoved) != 0; }
    bool isChanged() const { return (state_ & kChanged) != 0; }
    // Neither this entry nor a folder that holds it is removed.
    bool isLive() const;

private:
    FFileArchiveNode* parent_ = nullptr;
    CmILinkedList children_;
    int32_t state_ = 0;
};

class FFileArchive;

// Lists one folder of an archive: the entries that are not removed, in insertion order.
class FFileArchiveIterator : public FFileIterator {
    LUMETRA_DECLARE_CLASS(FFileArchiveIterator, FFileIterator)
public:
    FFileArchiveIterator();
    FFileArchiveIterator(FFileArchive* archive, FPath* folder);
    FFileArchiveIterator(const FFileArchiveIterator& other);
    FFileArchiveIterator& operator=(const FFileArchiveIterator&) = delete;
    ~FFileArchiveIterator() override;
    CmObject* clone() const override { return new FFileArchiveIterator(*this); }

    FPath* getEntry() override;
    FPath* next() override;
    void reset() override;

private:
    void skipRemoved();

    FFileArchive* archive_ = nullptr;
    FFileArchiveNode* folderEntry_ = nullptr;
    FFileArchiveNode* position_ = nullptr;
    FPath* current_;
};

class FFileArchive : public FFileSystem {
    LUMETRA_DECLARE_CLASS(FFileArchive, FFileSystem)
public:
    static constexpr int32_t kMaxNameLength = 255;

    // Without a path: it cannot be opened.
    FFileArchive();
    // Bound to a copy of the archive file's path; not open yet.
    explicit FFileArchive(const FPath& path);
    FFileArchive(const FFileArchive&) = delete;
    FFileArchive& operator=(const FFileArchive&) = delete;
    // Closes, and removes the change cache with everything in it.
    ~FFileArchive() override;
    CmObject* clone() const override { return nullptr; }

    // --- the archive's own operations
    virtual bool createFromFolder(FPath* folder, int32_t flags, ProgressForwarder* progress);
    // Opens the archive file for reading; subclasses read their directory after this.
    virtual bool open();
    virtual bool save(int32_t flags, FPath* targetPath, ProgressForwarder* progress);
    // Closes the file and drops the entries; the change cache stays.
    virtual bool close();
    // Copies the file to a file of the same name in targetFolder (native), replacing.
    virtual bool extractFile(FPath* path, FPath* targetFolder, ProgressForwarder* progress);
    virtual FFileArchiveNode* createEntry(bool isFolder);

    // --- FFileSystem
    FStream* createFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                        CmStr* errorText = nullptr) override;
    FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                      CmStr* errorText = nullptr) override;
    bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr) override;
    bool removeFile(FPath* path) override;
    bool exists(FPath* path) override;
    // The cached copy follows the new name. A name that is no valid entry name, or that a
    // sibling has, is refused.
    bool renameFile(FPath* path, const char* newName) override;
    int32_t getFileSize(FPath* path) override;
    int32_t getStreamSize(FStream* stream) override;
    FFileIterator* createIterator(FPath* folder) override;

    // --- entries
    // Also finds removed entries; null without a root or for a missing part.
    FFileArchiveNode* findEntry(FPath* path) const;
    // Creates the root and every missing folder of the path and, for a file path, a file
    // entry. Null when a part is no valid entry name or a file stands where a folder must.
    FFileArchiveNode* createEntriesForPath(FPath* path);
    // The native path of an entry's cached copy (one reference); null when the cache
    // folder cannot be made.
    FNPath* getCachePath(FPath* path);
    void getEntryPath(const FFileArchiveNode* entry, FPath& out) const;
    int32_t countTreeEntries(const FFileArchiveNode* folder, bool countFolders, bool recursive) const;

    static bool isValidEntryName(const char* name);

    FPath* getPath() const { return path_; }
    FStream* getStream() const { return stream_; }
    FFileArchiveNode* getRoot() const { return root_; }
    bool isOpen() const { return stream_ != nullptr; }
    // The change cache's folder, null until first used.
    FNPath* getCacheFolder() const { return cacheFolder_; }

protected:
    // A window over the stored bytes of an entry, or null (a folder, no bytes).
    FStreamProxy* openStored(const FFileArchiveNode& entry);
    bool isOwnProxy(FStream* stream) const;
    void setRoot(FFileArchiveNode* root);
    void setStream(FStream* stream) { stream_ = stream; }
    // The cache folder, made on first use.
    FNPath* cacheFolder();
    void closeStream();

private:
    FPath* path_ = nullptr;
    FStream* stream_ = nullptr;
    FFileArchiveNode* root_ = nullptr;
    FNPath* cacheFolder_ = nullptr;
};

} // namespace lumetra
