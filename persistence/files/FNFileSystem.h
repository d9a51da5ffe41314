#pragma once
// FNFileSystem: the host's own file system. Paths are FNPath objects, streams are
// FFileStream objects over stdio with a 16384-byte buffer each. One process-wide instance
// serves the program (getNativeFileSystem); FNFileIterator lists one of its folders.
//
// Links are never followed where that could reach outside a tree: listings leave links
// out, and removal takes a link away as a link. Renames and moves never replace an
// existing item.

#include "persistence/files/FFileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {

class CmContainer;
class FFileType;
class FNPath;

namespace fsmeta {
class FolderListing;
}

// The file system's error codes for the host's errno values.
enum FFileSystemError : int32_t {
    kFileNoError = 0,
    kFileErrorUnexpected = -2000, // also a read-only disk
    kFileErrorReadWrite = -2001,
    kFileErrorNotFound = -2002,
    kFileErrorNameTooLong = -2003,
    kFileErrorDiskFull = -2004,
    kFileErrorNotAllowed = -2006,
};

class FNFileSystem : public FFileSystem {
    LUMETRA_DECLARE_CLASS(FNFileSystem, FFileSystem)
public:
    // A native file system of its own. Only the process-wide instance serves the program:
    // one made by class name, by clone or directly never takes over that role, so that no
    // stored file can replace it or leave it dangling.
    FNFileSystem();
    // The creator code, and the same default folder with a reference of its own.
    FNFileSystem(const FNFileSystem& other);
    FNFileSystem& operator=(const FNFileSystem&) = delete;
    ~FNFileSystem() override;
    CmObject* clone() const override { return new FNFileSystem(*this); }

    // The process-wide native file system, made on first use and kept until exit.
    static FNFileSystem& getNativeFileSystem();
    // Gives the process-wide instance its start values again (tests).
    static void resetNativeFileSystemForTesting();

    // "wb+" when the mode word has a bit of kOpenReadWriteMask, else "wb"; the folders that
    // will hold the file are created first.
    FStream* createFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                        CmStr* errorText = nullptr) override;
    // "rb+" when the mode word has a bit of kOpenReadWriteMask, else "rb".
    FStream* openFile(FPath* path, int32_t openMode, int32_t* errorCode = nullptr,
                      CmStr* errorText = nullptr) override;
    // A stream that is not an FFileStream is left alone (true).
    bool closeFile(FStream* stream, int32_t* errorCode = nullptr, CmStr* errorText = nullptr) override;
    // A file, a link (not what it points to) or an empty folder.
    bool removeFile(FPath* path) override;
    // Whether any item has the name, readable or not; a dangling link counts.
    bool exists(FPath* path) override;
    // The path takes the new name when the item took it. A name that is empty or holds a
    // "/", or that an existing item has, is refused and the old name stays.
    bool renameFile(FPath* path, const char* newName) override;
    // False when the target exists or the source does not. Between volumes the file is
    // copied and the source removed. With updateSource the source path names the target.
    bool moveFile(FPath* source, FPath* target, bool updateSource) override;
    // The source must be an existing file. A target that is a folder on disk receives the
    // file under the source's name: the answer is then a new path (one reference for the
    // caller); otherwise it is target itself (no reference added), or null.
    FPath* copyFile(FPath* source, FPath* target, ProgressForwarder* progress) override;
    // Creates the folder with every missing parent (mode 0777 before the umask); for a file
    // path, the folder that holds it. Needs an absolute path.
    bool createFolder(FPath* path) override;
    bool setCurrentFolder(FPath* path) override;
    // The last component of the mount point of the item's volume ("/" for the root one).
    bool getVolumeName(FPath* path, CmStr& name) override;
    // Recursive removal never follows a link: links inside are removed as links, and a
    // path that is itself a link loses only the link. Removes what it can; true when the
    // item itself went.
    bool removeFolder(FPath* path, bool recursive) override;
    // Modification and creation times (local time). Where the volume keeps no creation
    // time, the modification time stands for it.
    bool getFileTimes(FPath* path, CmTime* modified, CmTime* created) override;
    // Follows links.
    int32_t getFileSize(FPath* path) override;
    // The whole byte count (follows links); 0 for a path that is not native or not there.
    int64_t getFileSize64(FPath* path);
    int32_t getStreamSize(FStream* stream) override;
    // Cut to 1024 characters; "/", "*" and "?" become "_". True when anything changed.
    bool makeValidName(CmStr& name) override;
    // A new FNFileIterator (one reference); null for a path that is not an FNPath.
    FFileIterator* createIterator(FPath* folder) override;

    // Whether the item is a folder (a link to a folder counts); a folder path takes the
    // folder kind. Any path object is accepted.
    bool folderExists(FPath* path);
    // Whether others, the process's group or the process's user as owner may write it.
    bool isWritable(FPath* path);
    // Access rights cannot be changed here: false.
    bool setWritable(FPath* path, bool writable);
    bool isAvailable() const { return true; }
    void setCreatorCode(uint32_t code) { creatorCode_ = code; }
    uint32_t getCreatorCode() const { return creatorCode_; }
    // The starting folder of the folder choosers.
    FNPath& getDefaultFolder() { return *defaultFolder_; }

    // --- Dialogs (FNFileDialogs.cpp). Each answers what the user chose, with one reference
    // for the caller, or null (0 files) when the dialog was cancelled. A given starting
    // path takes the place the dialog ended in.
    // The folder is created when it does not exist yet; null when that fails.
    FPath* chooseOrCreateFolder(const char* title, FPath* start) override;
    // Null for a chosen item that is no existing folder.
    FPath* chooseFolder(const char* title, FPath* start) override;
    virtual FPath* chooseFileOfType(const char* title, const FFileType& type, FPath* start, CmObject* extension,
                                    int32_t extensionValue);
    // Without a starting path the dialog opens in the folder remembered for the type at
    // typeIndex (under Default Path for ".ext" Files) and remembers the folder chosen.
    // Afterwards a given type list no longer owns its types (mode none).
    virtual FPath* chooseFile(const char* title, CmContainer* types, int16_t typeIndex, FPath* start,
                              CmObject* extension, int32_t extensionValue, int32_t option);
    // Adds a copy of every chosen path to result; answers their number.
    virtual int32_t chooseFiles(const char* title, CmContainer& result, CmContainer* types, int16_t typeIndex,
                                FPath* start, CmObject* extension, int32_t extensionValue, int32_t option);
    // chooseFiles with a view in the dialog's custom area (retained while it runs), which
    // hears the dialog's "FileSelector" messages; none shows the plain dialog.
    int32_t chooseFilesShowing(CmObject* addedView, const char* title, CmContainer& result, CmContainer* types,
                               int16_t typeIndex, FPath* start);
    virtual FPath* chooseSaveFileOfType(const char* title, const FFileType& type, FPath* start,
                                        CmObject* extension, int32_t extensionValue, int32_t option);
    // chosenType receives the index of the type chosen in the dialog, when given.
    virtual FPath* chooseSaveFile(const char* title, CmContainer* types, int16_t typeIndex, FPath* start,
                                  int16_t* chosenType, CmObject* extension, int32_t extensionValue, int32_t option);
    // The folder open and save dialogs start in when no starting path is given.
    static FNPath& getDialogFolder();

    // --- Whole folders, trash, types, sizes and volumes (FNFileServices.cpp).
    // Creates below target every folder found below source; files are not copied. False
    // only for a folder that is not below source.
    virtual bool copyFolderStructure(FPath* source, FPath* target);
    // Copies the files of source into target, and folders depth levels down (-1: all).
    virtual void copyFolderContents(FPath* source, FPath* target, int32_t depth);
    // Removes every sub-folder that holds no file at any depth; true when no file was met.
    virtual bool removeEmptySubfolders(FPath* folder);
    bool removeEmptyFolders(FPath* folder) { return removeEmptySubfolders(folder); }
    // Copies a file to a target that must not exist yet (it is created exclusively, so a
    // file that appeared meanwhile is never overwritten), in the kernel where it can; the
    // progress follows the bytes and its abort flag cancels. A failed or cancelled copy
    // leaves nothing at the target. False also when the target exists.
    bool copyFileExclusive(FPath* source, FPath* target, ProgressForwarder* progress);
    virtual bool isFolderEmpty(FPath* folder);
    // Into the user's trash; false when the item stays (on another volume, for one).
    virtual bool moveToTrash(FPath* path);
    // The path takes the type and its extension; the item is renamed to match.
    virtual bool retypeFile(FPath* path, const FFileType& type);
    // Copies of every item named name below folder, folder by folder; one run-loop step
    // between the top folder and the folders below it.
    virtual void findByName(const char* name, FPath* folder, CmContainer& result);
    // "%.3f %s" in unit 1 Bytes (the count / 1000), 2 KB, 3 MB, 4 GB; any other unit is
    // picked by size. False for an empty or missing file.
    virtual bool formatSize(FPath* path, CmStr& text, int32_t unit);
    // Adds a folder path (one reference each) of every mounted volume of the kinds in mask.
    virtual void listVolumes(CmContainer& result, int32_t mask);
    // kVolumeNetwork, kVolumeEjectable or kVolumeHarddisk.
    virtual int32_t getVolumeKind(FPath* path);
    // The translated name of a kind; null for any other value.
    virtual const char* getVolumeKindName(int32_t kind);
    // A copy of the path ascended to its root (one reference).
    virtual FPath* getRootFolder(FPath* path);
    // The free bytes of the item's volume; second (when given) is set to 0. False, with
    // free 2147483647, when the host cannot say.
    virtual bool getVolumeSpace(FPath* path, uint64_t& freeBytes, uint64_t* second);
    // A link (through chains of links) makes the path name what it leads to: true.
    bool resolveAlias(FPath* path);
    // Copies the second fork of a file in 65536-byte blocks; true when there is none.
    bool copyResourceFork(FPath* source, FPath* target, ProgressForwarder* progress);
    // What findByName runs between folders to keep the interface responsive (the
    // application's run-loop step); none at first.
    static void setRunLoopStep(void (*step)());

    enum VolumeKind : int32_t {
        kVolumeHarddisk = 2,
        kVolumeEjectable = 4,
        kVolumeCompactDisc = 8,
        kVolumeNetwork = 32,
        kVolumeAllKinds = 62,
    };

    // The file system's code for an errno value, and its (translated) text.
    static int32_t errorCode(int32_t platformError);
    static void errorText(int32_t platformError, CmStr& text);

private:
    uint32_t creatorCode_;
    FNPath* defaultFolder_;
};

// Lists one folder of the native file system: its files and folders, in the order the
// directory gives them. Links, devices, pipes and sockets are left out; entries the
// directory cannot classify are classified without following links.
class FNFileIterator : public FFileIterator {
    LUMETRA_DECLARE_CLASS(FNFileIterator, FFileIterator)
public:
    // No folder, an empty listing.
    FNFileIterator();
    // Lists the folder now; a folder that cannot be listed gives an empty listing.
    explicit FNFileIterator(FPath* folder);
    FNFileIterator(const FNFileIterator& other);
    FNFileIterator& operator=(const FNFileIterator&) = delete;
    ~FNFileIterator() override;
    CmObject* clone() const override { return new FNFileIterator(*this); }

    // The entry's kind (folder or file), listed size and extension are read now. Null past
    // the end, and for an entry that went since the listing (which ends the usual loops).
    FPath* getEntry() override;
    FPath* next() override;
    void reset() override { position_ = 1; }

    // The number of entries; negative when the folder could not be listed.
    int32_t getCount() const { return count_; }

private:
    FNPath* entry_;
    int32_t position_ = 1;
    int32_t count_ = 0;
    std::unique_ptr<fsmeta::FolderListing> listing_;
    std::vector<int32_t> kept_; // the listing index of each entry
    // The entry folder in the application's encoding (empty when the listed folder's text
    // is UTF-8), and as the native text; both end with "/".
    std::string folderText_;
    std::string folderNative_;
};

} // namespace lumetra
