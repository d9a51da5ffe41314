#pragma once
// The host file-system calls beneath the native file system: item status, folder
// listings, renaming, removal, folder creation, volumes and the XDG standard folders. All
// paths are native texts (UTF-8, POSIX form). Classification never follows a symbolic
// link unless the caller asks for it: a link is reported as a link, never as what it
// points to, and nothing here that removes or lists descends through one.
//
// Calls that fail answer an errno value (0 for success) or false.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::fsmeta {

enum class ItemKind : uint8_t { missing, file, folder, link, other };

struct ItemStatus {
    ItemKind kind = ItemKind::missing;
    int64_t size = 0;
    uint32_t mode = 0; // st_mode: type and access bits
    uint32_t owner = 0;
    uint32_t group = 0;
    int64_t modified = 0; // seconds since 1970, UTC
    // Seconds since 1970 of the item's birth when the file system records it; otherwise
    // the modification time.
    int64_t created = 0;
};

// The status of an item; with followLinks a link answers for its target (and a dangling
// link is missing). False when there is no status: the kind stays missing.
bool itemStatus(const char* native, ItemStatus& out, bool followLinks);

// lstat-based: a dangling link is a link, an unreadable file still exists.
ItemKind itemKind(const char* native);
bool exists(const char* native);
// True for a folder, or with followLinks also for a link to one.
bool folderExists(const char* native, bool followLinks = false);

// Creates the folder and every missing parent (mode 0777 before the umask). True when the
// folder exists afterwards. (The native file system creates folders itself; this serves
// the layers below it.)
bool createFolders(const char* native);
// Reads up to `capacity` bytes from the start of a file; -1 when it cannot be opened.
int64_t readPrefix(const char* native, void* buffer, int64_t capacity);

// mkdir of one folder (parents must exist); 0 or the errno value.
int makeFolder(const char* native, uint32_t mode);
// Renames an item without ever replacing one: an existing target gives EEXIST. 0 or the
// errno value.
int renameItem(const char* from, const char* to);
// Renames an item over an existing one (a finished file replacing its old version); 0 or
// the errno value (EXDEV between volumes).
int replaceItem(const char* from, const char* to);
// stdio remove: a file, a link (not its target) or an empty folder. 0 or the errno value.
int removeItem(const char* native);
// Removes a folder with everything in it, never following a link: links are removed as
// links, and a link given as the folder is removed itself. Removes what it can; true when
// the item itself is gone.
bool removeTree(const char* native);
// chdir; 0 or the errno value.
int changeCurrentFolder(const char* native);
// The last component of the mount point of the volume that holds the item ("/" for the
// root volume); false when the item has no status or no mount holds it.
bool volumeName(const char* native, std::string& out);

// --- Volumes ----------------------------------------------------------------------------

enum class VolumeKind : uint8_t { local, removable, network };

struct Volume {
    std::string mountPoint; // native text
    VolumeKind kind = VolumeKind::local;
};

// The mounted volumes that hold user files, in mount order: the host's mount table without
// the kernel's own file systems (proc, sysfs, cgroups, ...). Network file systems are
// network volumes; a volume on a block device the kernel calls removable is removable.
std::vector<Volume> listVolumes();
// The kind of the volume that holds the item: the deepest listed mount point above it;
// local when none is listed.
VolumeKind volumeKind(const char* native);
// The bytes an unprivileged user may still write on the item's volume; false when the host
// cannot say.
bool volumeSpace(const char* native, uint64_t& freeBytes);
// Test hook: listVolumes and volumeKind answer this list instead of the host's (null
// restores the host's).
void setVolumesForTesting(const std::vector<Volume>* volumes);
// Test hook: volumeSpace answers this many free bytes for every item (null restores the
// host's answer).
void setVolumeSpaceForTesting(const uint64_t* freeBytes);

// --- Trash and links ------------------------------------------------------------------------

// Moves the item into the user's trash ($XDG_DATA_HOME/Trash, created when missing) under
// a free name, with the information file that lets a desktop restore it. 0 or the errno
// value; an item on another volume than the trash gives EXDEV and stays.
int moveToTrash(const char* native);
// When the item is a symbolic link: the item its chain of links ends at, as an absolute
// native text, and true. False for anything else (and for a dangling chain).
bool resolveLink(const char* native, std::string& target);

// --- Resource forks -------------------------------------------------------------------------

// The second fork of a file. The host store keeps it in a sidecar beside the file
// (AppleDoubleForkStore); MemoryForkStore is the headless store tests drive.
class ForkHandle {
public:
    virtual ~ForkHandle() = default;
    // Bytes moved; 0 at the end; -1 on failure.
    virtual int64_t read(void* buffer, int64_t count) = 0;
    virtual int64_t write(const void* buffer, int64_t count) = 0;
    // Bytes read from the offset (the position read() moves stays); 0 at the end; -1 on
    // failure or for a handle opened for writing.
    virtual int64_t readAt(int64_t offset, void* buffer, int64_t count) = 0;
    // The fork's length as it is now (it may have changed since the handle was opened);
    // -1 when unknown or for a handle opened for writing.
    virtual int64_t size() = 0;
};

class ForkStore {
public:
    virtual ~ForkStore() = default;
    // The fork's length; -1 when unknown.
    virtual int64_t length(const char* native) = 0;
    // A handle the caller deletes, or null when the fork cannot be opened. Writing starts
    // the fork afresh.
    virtual ForkHandle* open(const char* native, bool forWriting) = 0;
};

class MemoryForkStore : public ForkStore {
public:
    int64_t length(const char* native) override;
    ForkHandle* open(const char* native, bool forWriting) override;
    std::vector<uint8_t>& fork(const std::string& native) { return forks_[native]; }
    bool has(const std::string& native) const { return forks_.count(native) != 0; }
    // Every handle fails after this many bytes (-1: never), as a failing disk would.
    void failAfter(int64_t bytes) { failAfter_ = bytes; }
    // The bytes every handle read so far, so a test sees what a reader took.
    int64_t bytesRead() const { return bytesRead_; }

private:
    friend class MemoryForkHandle;
    std::map<std::string, std::vector<uint8_t>> forks_;
    int64_t failAfter_ = -1;
    int64_t bytesRead_ = 0;
};

// The store in use: the host's unless a test set another (null restores the host's).
ForkStore& forkStore();
void setForkStore(ForkStore* store);

// Type of a listing entry as the directory gives it; listings classify entries that the
// directory reports as unknown with lstat, so "unknown" never reaches a caller.
enum class EntryType : uint8_t { unknown, file, folder, link, other };

// The entries of one folder (without "." and ".."), in the order the directory gives
// them, and the status of each, read relative to the folder that was listed. Holds the
// folder open until it goes, so that an entry's status is read from the listed folder even
// when its path changes.
class FolderListing {
public:
    FolderListing() = default;
    FolderListing(const FolderListing& other);
    FolderListing& operator=(const FolderListing& other);
    ~FolderListing();

    // Lists the folder (a link to a folder lists the folder). False when it cannot be
    // listed: the listing is then empty.
    bool open(const char* native);
    int32_t count() const { return int32_t(types_.size()); }
    std::string_view name(int32_t index) const;
    EntryType type(int32_t index) const { return types_[size_t(index)]; }
    // lstat of the entry; false when it is gone.
    bool status(int32_t index, ItemStatus& out) const;

private:
    void close();

    int folder_ = -1;
    std::string names_; // each name followed by a 0 byte
    std::vector<uint32_t> starts_;
    std::vector<EntryType> types_;
};

// Test hooks. Every directory entry answers DT_UNKNOWN, as some file systems do; and
// every renameItem fails with the given errno value (0 restores real renames), as a rename
// across volumes fails with EXDEV.
void setForceUnknownEntriesForTesting(bool on);
void setRenameErrorForTesting(int errnoValue);

// XDG folders, without a trailing "/". config: $XDG_CONFIG_HOME or ~/.config; data:
// $XDG_DATA_HOME or ~/.local/share. Relative or empty variables are ignored, as XDG asks.
std::string configHome();
std::string dataHome();
// A folder private to this user below $TMPDIR (else /tmp): "<tmp>/lumetra-<uid>", created
// with mode 0700. Empty when it cannot be made private (exists with another owner, is a
// link, or has group or other access that cannot be removed).
std::string privateTempFolder();
// The folder that holds the running program's executable; empty when unknown.
std::string executableFolder();

} // namespace lumetra::fsmeta
