// The plug-in folders, the scan that lists their bundles, and the refresh of the cached
// information, which examines a plug-in in the scanner child whenever its cache is stale.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <set>

#include "devices/audio/AEngineInterface.h"
#include "foundation/components/FChildProcess.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "platform/bundle/Bundle.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/Progress.h"
#include "zovhost/plugins/AFxManager.h"
#include "zovhost/plugins/AFxManagerHooks.h"
#include "zovhost/plugins/AFxScanAnswer.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra {

namespace {

// Lists the plug-ins this process offers, built-in ones first and then the bundles found in the
// plug-in folders, and keeps a cached settings section for each. scanPlugIns builds the entries
// without running bundle code. updatePlugInInfo then walks them, accepts a section that is still
// fresh and passes the others to examine, so the scan has to come first. For a bundle, examine
// starts a child whose runScanMode loads it and writes back an AFxScanAnswer as text; a built-in
// is examined in this process. A shell adds entries for its contents during that same walk, and
// proveDescribed later examines those the shell had only described.
constexpr const char* kScanOption = "--zov-scan";
// The keys of a shell's kept answer, and of a described content that was since examined.
constexpr const char* kShellContentsKey = "Shell Contents";
// The folders the shell named, one on each line, in the form watchStamp takes them.
constexpr const char* kShellWatchKey = "Shell Watch";
// What watchStamp gave for those folders when the answer was kept. The refresh computes it again
// and needs exactly the same text.
constexpr const char* kShellStampKey = "Shell Watch Stamp";
// 0 when the section came from the shell's description, 1 once proveDescribed has examined the
// content itself. A missing value counts as not yet examined.
constexpr const char* kProvenKey = "Examined";
// The root is depth 0 and depth 16 is still walked, so the walk covers at most 17 levels.
constexpr int32_t kMaxFolderDepth = 16;
// Bounds both the questions put to a shell and the lines taken from its cached answer, so a shell
// that never answers 0 cannot keep the loop going.
constexpr int32_t kMaxShellPlugIns = 4096;

struct BuiltIn {
    std::string name;
    ZovMainProc entry;
};

std::vector<BuiltIn>& builtIns()
{
    // Made on first use, so a registration that runs during static initialisation finds the list
    // whatever the order of the source files, and late code at exit can still read it.
    static auto* list = new std::vector<BuiltIn>; // never destroyed
    return *list;
}

std::string& scanProgramSetting()
{
    static auto* program = new std::string; // never destroyed
    return *program;
}

// In milliseconds; the setter keeps it at 1 or more.
int32_t scanTimeoutSetting = 10000;
// When null, getFreeMemory reads the system's own figure.
int64_t (*freeMemorySource)() = nullptr;

std::string executablePath()
{
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    // "/a/b" gives "/a", while "/a", "a" and an empty path all give "/". Climbing further from "/"
    // therefore stays there.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder named "plugins" that holds a bundle itself: the build tree's folder of the programs'
// bundles, not a source folder of that name (whose tests keep hostile bundles further down).
bool holdsBundles(const std::string& path)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const size_t length = std::strlen(entry->d_name);
        // Only the name is compared, and it must be longer than the extension: an entry called
        // just ".zov" does not count.
        if (length > 4 && std::strcmp(entry->d_name + length - 4, ".zov") == 0) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

// A folder anyone else could write into could smuggle code in: skipped unless it belongs
// to the user or to root.
bool folderIsSafe(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    return info.st_uid == ::getuid() || info.st_uid == 0;
}

// The newest modification time of the bundle folder, its Info and its executable; false
// when none can be read.
bool bundleDate(const std::string& path, uint32_t& date)
{
    bool any = false;
    date = 0;
    std::string name = path.substr(path.find_last_of('/') + 1);
    // The executable is looked for under the bundle's own name without its extension: for
    // "Echo.zov" the file is "Echo.so" in the platform folder.
    if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
        name.resize(dot);
    for (const std::string& file :
         {path, path + "/Contents/Info",
          path + "/Contents/" + bundle::platformFolderName() + "/" + name + ".so"}) {
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            any = true;
            // Kept as 32-bit seconds. The cache stores the value as a signed int and the refresh
            // casts it back before comparing, which restores the same bits.
            date = std::max(date, uint32_t(info.st_mtime));
        }
    }
    return any;
}

// A file's modification time in nanoseconds: two writes within a second differ.
int64_t modified(const struct stat& info)
{
    // The 64-bit product has room for dates up to the year 2262.
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
}

// The newest modification time of a folder and of what is directly in it; -1 when it is
// missing. Named from the folder above, opened once: a walk of many plug-in folders would
// otherwise look each whole path up again for every file.
int64_t newestIn(int parent, const char* name)
{
    struct stat info {};
    if (::fstatat(parent, name, &info, 0) != 0)
        return -1;
    // The folder's own date changes when entries are added, removed or renamed, but not when a
    // file in it is rewritten in place. That is why the files' dates are read as well.
    int64_t newest = modified(info);
    if (!S_ISDIR(info.st_mode))
        return newest;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return newest;
    // On success the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed by hand.
    DIR* folder = ::fdopendir(fd);
    if (folder == nullptr) {
        ::close(fd);
        return newest;
    }
    while (const dirent* item = ::readdir(folder)) {
        // Also passes over "." and "..": the second would bring in the date of the folder above
        // and make unrelated changes there count.
        if (item->d_name[0] == '.')
            continue;
        struct stat inner {};
        if (::fstatat(fd, item->d_name, &inner, 0) == 0)
            newest = std::max(newest, modified(inner));
    }
    ::closedir(folder);
    return newest;
}

// What a shell's contents depend on: each watched folder's date, then each folder in it with
// the newest date of it and its files. Any change there gives another text.
std::string watchStamp(const std::string& folders)
{
    std::string stamp;
    size_t at = 0;
    while (at < folders.size()) {
        // The last line may lack its newline: find then gives npos, which min turns into the end
        // of the text.
        const size_t end = std::min(folders.find('\n', at), folders.size());
        const std::string folder = folders.substr(at, end - at);
        at = end + 1;
        struct stat info {};
        if (folder.empty() || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            // A missing folder still leaves a line, so the text changes when the folder appears
            // later.
            stamp += "-1 " + folder + "\n";
            continue;
        }
        // A watched "/w" holding one folder "p" gives two lines, for example "1700000000500000000
        // /w" and "1700000001000000000 p".
        stamp += std::to_string(modified(info)) + " " + folder + "\n";
        std::vector<std::string> names;
        DIR* handle = ::opendir(folder.c_str());
        if (handle != nullptr)
            while (const dirent* item = ::readdir(handle))
                if (item->d_name[0] != '.')
                    names.emplace_back(item->d_name);
        // readdir promises no order. Unsorted, unchanged folders could give a different text and
        // make the kept answer look stale.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            stamp += std::to_string(handle != nullptr ? newestIn(::dirfd(handle), name.c_str()) : -1) + " " + name + "\n";
        if (handle != nullptr)
            ::closedir(handle);
    }
    return stamp;
}

// The cached contents of a shell ("id<TAB>name" lines), as the scanner last answered them.
std::vector<std::pair<int32_t, std::string>> cachedContents(const char* text)
{
    std::vector<std::pair<int32_t, std::string>> contents;
    const std::string all = text != nullptr ? text : "";
    size_t at = 0;
    // Lines that do not parse are skipped and do not count towards the limit.
    while (at < all.size() && contents.size() < size_t(kMaxShellPlugIns)) {
        const size_t end = std::min(all.find('\n', at), all.size());
        const std::string line = all.substr(at, end - at);
        at = end + 1;
        const size_t tab = line.find('\t');
        // Both parts must be there: a line without a tab, without an id before it or without a
        // name after it is dropped.
        if (tab == std::string::npos || tab == 0 || tab + 1 >= line.size())
            continue;
        char* stop = nullptr;
        const long id = std::strtol(line.c_str(), &stop, 10);
        // The number must end exactly at the tab. "1234<TAB>Echo" gives 1234 and "Echo", while
        // "12x<TAB>Echo" is dropped because strtol stops at the x. An id of 0 is refused because
        // in the shell protocol it means the end of the list.
        if (stop != line.c_str() + tab || id == 0 || id < INT32_MIN || id > INT32_MAX)
            continue;
        contents.emplace_back(int32_t(id), line.substr(tab + 1));
    }
    return contents;
}

// "name=" of the bundle's Contents/Info, else "".
std::string infoName(const std::string& path)
{
    std::ifstream info(path + "/Contents/Info");
    std::string line;
    // Reads at most 64 lines and takes at most 93 characters of the first matching value. An empty
    // result makes loadBundle use the file name.
    for (int32_t lines = 0; lines < 64 && std::getline(info, line); ++lines)
        if (line.compare(0, 5, "name=") == 0)
            return line.substr(5, 93);
    return std::string();
}

// The section of a listed plug-in from what examining it found.
// No section once the settings pool has closed (a scan finishing during shut-down): the entry
// still takes what was found, only the cache keeps nothing.
void writeSection(FDefaults* section, const AFxScanAnswer& answer, AFxEntry& entry)
{
    // Set before the null check, so the entry learns its id even when there is no section to
    // write.
    entry.uniqueId = answer.uniqueId;
    if (section == nullptr)
        return;
    // The refresh compares this with the entry's fileCheck first; a difference makes the whole
    // section stale.
    section->setInt("PID", entry.fileCheck);
    section->setInt("PMS", answer.pms);
    section->setInt("Num Programs", answer.numPrograms);
    section->setInt("Num Params", answer.numParams);
    section->setInt("Num Inputs", answer.numInputs);
    section->setInt("Num Outputs", answer.numOutputs);
    section->setInt("Flags", answer.flags);
    section->setInt("Delay", answer.delay);
    // The inverse of available, which the refresh has already taken from the old section. A
    // plug-in marked unused therefore stays so when it is examined again.
    section->setInt("Unused", entry.available != 0 ? 0 : 1);
    section->setInt("Category", answer.category);
    section->setInt("Unique ID", answer.uniqueId);
    section->setInt("Version", answer.version);
    section->setString("Vendor", answer.vendor.empty() && entry.kind == kFxKindShell ? "Waves" : answer.vendor.c_str());
    // Written only when a date could be read. The refresh needs this value for a bundle, so
    // without it the bundle is examined again the next time.
    if (uint32_t date = 0; bundleDate(entry.path, date))
        section->setInt("Time", int32_t(date));
}

// The plug-ins a shell lists through the shell protocol: those with a name that fits one
// line, until it answers 0.
std::vector<std::pair<int32_t, std::string>> shellContents(ANEffect& shell)
{
    std::vector<std::pair<int32_t, std::string>> contents;
    char name[64];
    for (int32_t n = 0; n < kMaxShellPlugIns; ++n) {
        // Cleared for each question, so that a shell that writes nothing does not appear to repeat
        // the previous name.
        std::memset(name, 0, sizeof name);
        const int32_t uniqueId = int32_t(shell.dispatch(effShellGetNextPlugin, 0, 0, name, 0.0f));
        // Ends the string inside the buffer even if the shell filled all 64 bytes.
        name[sizeof name - 1] = 0;
        if (uniqueId == 0)
            break;
        const std::string text(name);
        // A tab or line break in the name would break the "id<TAB>name" lines in which the
        // contents are kept. Such a plug-in is left out, but the questions go on.
        if (!text.empty() && text.find_first_of("\t\r\n") == std::string::npos)
            contents.emplace_back(uniqueId, text);
    }
    return contents;
}

} // namespace

// ---- settings of the scan -------------------------------------------------------------------

void AFxManager::registerBuiltIn(const char* name, ZovMainProc entry)
{
    // An entry without a name or an entry point is ignored. Registering takes effect at the next
    // scanPlugIns, which reads this list.
    if (name != nullptr && entry != nullptr)
        builtIns().push_back({name, entry});
}

void AFxManager::resetBuiltInsForTesting() { builtIns().clear(); }

void AFxManager::setScanProgram(const std::string& program) { scanProgramSetting() = program; }

std::string AFxManager::getScanProgram() { return FChildProcess::scannerProgram(scanProgramSetting()); }

// Zero and negative values become 1 millisecond, so the setting never turns into "no limit" or a
// negative wait.
void AFxManager::setScanTimeout(int32_t milliseconds) { scanTimeoutSetting = milliseconds > 0 ? milliseconds : 1; }

void AFxManager::setFreeMemorySource(int64_t (*source)()) { freeMemorySource = source; }

int64_t AFxManager::getFreeMemory()
{
    if (freeMemorySource != nullptr)
        return freeMemorySource();
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    int64_t value = 0;
    std::string unit;
    // Reads key, number and unit in threes. The lines without a unit come after MemAvailable in
    // that file, so they do not upset the grouping before it is found.
    while (meminfo >> key >> value >> unit)
        if (key == "MemAvailable:")
            return value * 1024;
    // With no figure to read, the answer is 2147483647 bytes, just under 2 GiB.
    return INT32_MAX;
}

std::vector<std::string> AFxManager::getPlugInFolders()
{
    std::vector<std::string> folders;
    // A variable that is set and not empty replaces all the default folders; it does not add to
    // them.
    if (const char* list = std::getenv("LUMETRA_ZOV_PATH"); list != nullptr && *list != 0) {
        std::string text(list);
        size_t at = 0;
        // The end of the text counts as a last separator. Empty parts are dropped, so "/a::/b"
        // gives "/a" and "/b".
        while (at <= text.size()) {
            const size_t colon = std::min(text.find(':', at), text.size());
            if (colon > at)
                folders.push_back(text.substr(at, colon - at));
            at = colon + 1;
        }
        return folders;
    }
    // The bundles beside the program, or in a folder above it: the build tree keeps them in
    // its top folder, below which the program and the command-line tool sit at different depths.
    const std::string program = parentOf(executablePath());
    // Used when no folder on the way up holds a bundle. For a program in /opt/x/bin this is
    // /opt/x/plugins, and the loop tries /opt/x/bin/plugins, /opt/x/plugins and /opt/plugins in
    // that order.
    std::string bundles = parentOf(program) + "/plugins";
    std::string folder = program;
    for (int depth = 0; depth < 3; ++depth, folder = parentOf(folder))
        if (holdsBundles(folder + "/plugins")) {
            bundles = folder + "/plugins";
            break;
        }
    folders.push_back(bundles);
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // Only an absolute path is accepted. A relative value is ignored and the home folder is tried
    // instead.
    if (data != nullptr && *data == '/')
        folders.push_back(std::string(data) + "/Lumetra/ZOV");
    else if (home != nullptr && *home == '/')
        folders.push_back(std::string(home) + "/.local/share/Lumetra/ZOV");
    folders.push_back("/usr/local/lib/lumetra/ZOV");
    return folders;
}

std::string AFxManager::getScanCachePath()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // With neither variable absolute there is no place for a cache file, and the empty result says
    // so.
    if (cache != nullptr && *cache == '/')
        base = cache;
    else if (home != nullptr && *home == '/')
        base = std::string(home) + "/.cache";
    else
        return std::string();
    // One file per set of folders: runs over other folders keep theirs.
    uint64_t hash = 14695981039346656037ull;
    // The hash covers the folders in their order, so the same folders in another order have a file
    // of their own. The colon keeps the boundaries apart: "/a" and "/b" are hashed as "/a:/b:",
    // the single folder "/a/b" as "/a/b:".
    for (const std::string& folder : getPlugInFolders())
        for (const char c : folder + ":") {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
    char name[32];
    // Sixteen hex digits with leading zeros give names of one length, 21 characters, which fit the
    // buffer.
    std::snprintf(name, sizeof name, "scan-%016llx", static_cast<unsigned long long>(hash));
    return base + "/Lumetra/ZOV/" + name;
}

// ---- the scan -------------------------------------------------------------------------------

void AFxManager::scanPlugIns()
{
    // The numbering starts again at 0 and built-ins are listed before any folder is read, so their
    // ids and list indexes do not depend on what is installed.
    listedCount_ = 0;
    nextEntryId_ = 0;
    nextListIndex_ = 0;
    for (const BuiltIn& builtIn : builtIns()) {
        auto* entry = new AFxEntry;
        entry->kind = kFxKindFolder;
        entry->builtIn = 1;
        // The code is already part of this process, so there is no path, no bundle and no file
        // date. Later steps test builtIn before they rely on any of these.
        entry->codeLoaded = 1;
        entry->isBundle = 0;
        entry->builtInMain = builtIn.entry;
        entry->name = builtIn.name;
        entry->fileName = builtIn.name;
        entry->id = nextEntryId_++;
        entry->listIndex = nextListIndex_++;
        appendEntry(entry);
    }
    listedCount_ = nextEntryId_;
    std::set<std::string> scanned;
    for (const std::string& folder : getPlugInFolders()) {
        // Links are aliases: a folder is scanned once, by where it really is.
        char resolved[PATH_MAX];
        // A relative folder would depend on the current directory, so it is skipped, as is one
        // that does not exist.
        if (folder.empty() || folder[0] != '/' || ::realpath(folder.c_str(), resolved) == nullptr)
            continue;
        // The set holds resolved paths: if "/b" is a link to "/a", both resolve to "/a" and the
        // second is passed over. Otherwise its bundles would be listed twice.
        if (!scanned.insert(resolved).second)
            continue;
        if (!folderIsSafe(resolved)) {
            std::fprintf(stderr, "Plug-in folder \"%s\" is writable by others: skipped\n", resolved);
            continue;
        }
        scanFolder(resolved);
    }
    listedCount_ = nextEntryId_;
}

void AFxManager::scanFolder(const std::string& folder)
{
    // Stays the top folder through the whole walk, while dir and sub change with each level.
    const std::string root = folder;
    struct Walk {
        static void run(AFxManager& manager, const std::string& root, const std::string& dir,
                        const std::string& sub, int32_t depth, std::set<std::pair<dev_t, ino_t>>& seen) {
            struct stat info {};
            // Device and inode identify a folder whatever path led to it. A link back to a folder
            // above is met a second time and ends there, and a folder reachable by two ways is
            // walked once.
            if (depth > kMaxFolderDepth || ::stat(dir.c_str(), &info) != 0 ||
                !seen.insert({info.st_dev, info.st_ino}).second)
                return;
            DIR* handle = ::opendir(dir.c_str());
            if (handle == nullptr)
                return;
            // The names are collected and the folder closed before going deeper, so the recursion
            // holds no open folder for each level.
            std::vector<std::string> names;
            while (dirent* item = ::readdir(handle))
                if (item->d_name[0] != '.')
                    names.emplace_back(item->d_name);
            ::closedir(handle);
            // Gives the bundles the same order, and so the same ids, on each scan of unchanged
            // folders.
            std::sort(names.begin(), names.end());
            for (const std::string& name : names) {
                const std::string path = dir + "/" + name;
                if (!isFolder(path))
                    continue;
                // A bundle is itself a folder but is not walked into. Its place below the root is
                // passed on with a trailing slash, such as "Delay/Tape/", and is empty directly in
                // the root.
                if (bundle::hasBundleExtension(name.c_str()))
                    manager.loadBundle(path, root, sub);
                else
                    run(manager, root, path, sub + name + "/", depth + 1, seen);
            }
        }
    };
    std::set<std::pair<dev_t, ino_t>> seen;
    Walk::run(*this, root, folder, std::string(), 0, seen);
}

// The bundle is only checked here; its code is first loaded by the scanner child.
bool AFxManager::loadBundle(const std::string& path, const std::string& root, const std::string& subFolder)
{
    bundle::BundleError error = bundle::BundleError::none;
    std::unique_ptr<bundle::Bundle> module = bundle::Bundle::create(path, root, &error);
    // One bundle that fails the check is reported and left out; the walk goes on, since its caller
    // ignores the result.
    if (module == nullptr) {
        std::fprintf(stderr, "Plug-in \"%s\" %s: skipped\n", path.c_str(), bundle::describe(error));
        return false;
    }
    std::string fileName = path.substr(path.find_last_of('/') + 1);
    std::string name = infoName(path);
    if (name.empty()) {
        name = fileName;
        if (const size_t dot = name.find_last_of('.'); dot != std::string::npos)
            name.resize(dot);
    }
    // The id is not known before the plug-in has run, so it is listed as 0 and filled in from the
    // cache or from the answer.
    AFxEntry* entry = addPlugIn(path, root, name, subFolder, fileName, 0, true);
    entry->code = std::move(module);
    return true;
}

AFxEntry* AFxManager::addPlugIn(const std::string& path, const std::string& root, const std::string& name,
                                const std::string& folder, const std::string& fileName, int32_t uniqueId,
                                bool isBundle)
{
    auto* entry = new AFxEntry;
    entry->path = path;
    entry->root = root;
    entry->name = name;
    entry->folder = folder;
    entry->fileName = fileName;
    entry->uniqueId = uniqueId;
    entry->isBundle = isBundle ? 1 : 0;
    entry->kind = kFxKindFolder;
    // Id and list index advance together here. listedCount_ is left alone: scanPlugIns sets it
    // once the folders are done.
    entry->id = nextEntryId_++;
    entry->listIndex = nextListIndex_++;
    appendEntry(entry);
    return entry;
}

// ---- the refresh --------------------------------------------------------------------------

AFxEntry* AFxManager::listShellEntry(AFxEntry* shell, int32_t uniqueId, const std::string& name)
{
    auto* entry = new AFxEntry;
    entry->path = shell->path;
    entry->root = shell->root;
    // The contents hold the same loaded bundle as their shell instead of opening it again.
    entry->code = shell->code;
    entry->name = name;
    // A project refers to a shell's plug-in by its id and this name.
    entry->fileName = name;
    // The shell's name takes the place of the subfolder. Together with the content's name it
    // selects the settings section, so equal names in two differently named shells do not share
    // one.
    entry->folder = shell->name;
    entry->uniqueId = uniqueId;
    entry->kind = kFxKindShell;
    entry->fileCheck = shell->fileCheck;
    // Contents of a bundle shell open through the shell's bundle.
    entry->isBundle = shell->isBundle;
    entry->builtIn = shell->builtIn;
    // Contents of a built-in shell have no bundle to open and need its entry point.
    entry->builtInMain = shell->builtInMain;
    entry->id = nextEntryId_++;
    entry->listIndex = nextListIndex_++;
    appendEntry(entry);
    // Counted here because scanPlugIns set the total before any shell was asked for its contents.
    ++listedCount_;
    return entry;
}

void AFxManager::updatePlugInInfo(bool force, dialogs::ProgressBackend* progress)
{
    badNames_.clear();
    if (progress != nullptr)
        progress->begin({"", true, false, false});
    AEngineInterface* engine = AEngineInterface::instance();
    // Before any block size or sample rate is known, plug-ins are examined at 1024 samples and
    // 44100 Hz.
    const int32_t blockSize = lastBlockSize > 0 ? lastBlockSize : 1024;
    const double engineRate = engine->engineGetSampleRate();
    const double rate = engineRate > 0.0 ? engineRate : 44100.0;
    int32_t visited = 0;
    std::string datedPath;
    uint32_t pathDate = 0;
    bool pathDated = false;
    for (AFxEntry* entry = list_; entry != nullptr; entry = entry->next) {
        if (entry->listed == 0)
            continue;
        if (progress != nullptr) {
            // Stopping leaves the remaining entries as they are; the bad ones found so far are
            // still reported below.
            if (progress->aborted())
                break;
            // Three entries give 0, 0.5 and 1. A single entry gives 1 directly, which avoids
            // dividing by zero. The total grows when a shell lists its contents, so the fraction
            // can step back.
            progress->setFraction(listedCount_ > 1 ? double(visited) / double(listedCount_ - 1) : 1.0);
            char text[256];
            std::snprintf(text, sizeof text, UTranslator::instance().translate("Get Information about ZOV Plug-in %s..."),
                          entry->name.c_str());
            progress->setText(text);
        }
        ++visited;
        if (entry->kind != kFxKindFolder && entry->kind != kFxKindShell)
            continue;
        FDefaults* section = getPlugInSettings(entry->name, entry->folder);
        bool valid = section != nullptr && section->getInt("PID") == entry->fileCheck;
        if (valid) {
            // Taken over even if the section turns out to be stale below, because writeSection
            // stores the mark again from the entry.
            entry->available = section->getInt("Unused") == 0 ? 1 : 0;
            // A shell's content already has its id from the shell's list; only a plug-in with a
            // bundle of its own learns it from the cache.
            if (entry->kind == kFxKindFolder)
                entry->uniqueId = section->getInt("Unique ID");
        }
        // A shell's contents all share its bundle: its date is read once a pass.
        if (entry->builtIn == 0 && entry->path != datedPath) {
            datedPath = entry->path;
            pathDated = bundleDate(datedPath, pathDate);
        }
        const uint32_t date = entry->builtIn == 0 ? pathDate : 0;
        const bool dated = entry->builtIn == 0 && pathDated;
        // A plug-in found bad keeps that mark until its file changes or the refresh is forced.
        int32_t bad = 0;
        // The mark is the file date at which the plug-in failed, and it must match exactly. With
        // 1700000000 stored, a file dated 1700000100 is tried again, and so is one with an older
        // date. A plug-in skipped here is not named again in the closing message.
        if (!force && dated && section != nullptr && section->lookupInt("Bad", bad) && uint32_t(bad) == date) {
            entry->available = 0;
            continue;
        }
        int32_t pms = -1, stored = 0;
        // The section must hold a PMS other than -1 and, for a bundle, a Time no older than its
        // files. A Time of 1700000000 against a file of 1700000050 leads to a new examination. A
        // built-in has no file, so its date is not asked for.
        valid = valid && section->lookupInt("PMS", pms) && pms != -1 && (dated || entry->builtIn != 0) && !force &&
                (entry->builtIn != 0 || (section->lookupInt("Time", stored) && uint32_t(stored) >= date));
        // A shell's kept answer holds while the folders its contents come from are unchanged:
        // its contents are listed from it, and no scanner starts.
        const char* contents = valid && entry->kind == kFxKindFolder ? section->getString(kShellContentsKey) : nullptr;
        if (contents != nullptr && *contents != 0) {
            const char* watched = section->getString(kShellWatchKey);
            const char* stamp = section->getString(kShellStampKey);
            if (watched != nullptr && stamp != nullptr && watchStamp(watched) == stamp) {
                // The shell itself is not offered, only its contents.
                entry->available = 0;
                for (const auto& [contentId, name] : cachedContents(contents)) {
                    AFxEntry* content = listShellEntry(entry, contentId, name);
                    int32_t proven = 0;
                    FDefaults* inner = getPlugInSettings(content->name, content->folder);
                    // Without a section, or with one written from the shell's description alone,
                    // the content is marked as described, and proveDescribed still has to examine
                    // it.
                    content->described = inner != nullptr && inner->lookupInt(kProvenKey, proven) && proven == 1 ? 0 : 1;
                }
                continue;
            }
            // The watched folders changed or their record is incomplete, so the shell is examined
            // again and its contents are listed from the new answer.
            valid = false;
        }
        if (valid)
            continue;
        // Without a scanner nothing is examined: the plug-in is not offered, and not called bad.
        if (entry->builtIn == 0 && getScanProgram().empty()) {
            entry->available = 0;
            continue;
        }
        // False means the plug-in failed, could not be read or was refused. A shell that answered
        // gives true although it is not offered itself.
        if (!examine(entry, force, blockSize, rate)) {
            entry->available = 0;
            entry->bad = 1;
            badNames_.push_back(entry->name);
            // Without a readable date no mark is kept, and the plug-in is tried again at the next
            // refresh.
            if (dated && section != nullptr)
                section->setInt("Bad", int32_t(date));
        }
    }
    if (progress != nullptr)
        progress->end();
    // All failures of the pass are gathered into one message, shown after the progress display has
    // ended.
    if (!badNames_.empty()) {
        std::string message =
            std::string(UTranslator::instance().translate("These ZOV plug-ins could not be examined and are not offered:")) +
            "\n";
        for (const std::string& name : badNames_)
            message += name + "\n";
        dialogs::alertBackend().run({dialogs::AlertKind::note, message, {"OK"}, ""});
    }
}

bool AFxManager::examine(AFxEntry* entry, bool force, int32_t blockSize, double sampleRate)
{
    if (entry->builtIn != 0)
        return examineInProcess(entry, force, blockSize, sampleRate);
    const std::string program = getScanProgram();
    if (program.empty())
        return false;
    // The order has to match what runScanMode reads: bundle, id, sample rate, block size and
    // force, seven with the program and the option. An id of 0 stands for the bundle itself, and
    // the rate is cut to whole hertz.
    const std::vector<std::string> arguments{program,
                                             kScanOption,
                                             entry->path,
                                             std::to_string(entry->kind == kFxKindShell ? entry->uniqueId : 0),
                                             std::to_string(int64_t(sampleRate)),
                                             std::to_string(blockSize),
                                             force ? "1" : "0"};
    const FChildResult child = FChildProcess::run(arguments, 1, AFxScanAnswer::kMaxBytes, scanTimeoutSetting);
    AFxScanAnswer answer;
    // A child that failed and one whose answer does not parse are treated alike: the plug-in
    // counts as not examined, and only the printed reason differs.
    if (!child.succeeded() || !AFxScanAnswer::parse(child.output.data(), child.output.size(), answer)) {
        std::fprintf(stderr, "Plug-in \"%s\" %s\n", entry->name.c_str(),
                     child.succeeded() ? "sent an unreadable answer" : child.describe().c_str());
        return false;
    }
    if (const std::string refusal = answer.refusal(sampleRate); !refusal.empty()) {
        std::fprintf(stderr, "Plug-in \"%s\" %s: not offered\n", entry->name.c_str(), refusal.c_str());
        return false;
    }
    if (answer.shell) {
        entry->available = 0;
        std::string listed;
        // The same lines that cachedContents reads back.
        for (const auto& [contentId, name] : answer.contained)
            listed += std::to_string(contentId) + "\t" + name + "\n";
        // Kept for the next run only when the shell named what its contents depend on.
        if (FDefaults* section = getPlugInSettings(entry->name, entry->folder);
            section != nullptr && !answer.watched.empty()) {
            std::string watched;
            for (const std::string& folder : answer.watched)
                watched += folder + "\n";
            section->setInt("PID", entry->fileCheck);
            // A shell has no record of its own here, but the refresh takes a missing PMS or -1 as
            // stale, so a value has to be stored.
            section->setInt("PMS", 0);
            section->setInt("Category", kPlugCategShell);
            section->setInt("Unused", 1);
            section->setString(kShellContentsKey, listed.c_str());
            section->setString(kShellWatchKey, watched.c_str());
            // Computed from the very text stored as the watched folders, so the refresh gets an
            // equal stamp as long as nothing in them changes.
            section->setString(kShellStampKey, watchStamp(watched).c_str());
            if (uint32_t date = 0; bundleDate(entry->path, date))
                section->setInt("Time", int32_t(date));
        }
        for (const auto& [contentId, name] : answer.contained) {
            AFxEntry* content = listShellEntry(entry, contentId, name);
            // A structured binding cannot be captured by a lambda before C++20, so the id is
            // copied into a plain variable.
            const int32_t id = contentId;
            const auto described = std::find_if(answer.described.begin(), answer.described.end(),
                                                [id](const AFxScanAnswer& d) { return d.uniqueId == id; });
            // The shell did not describe this one. It stays listed without a new section, and the
            // refresh judges it like any other entry.
            if (described == answer.described.end())
                continue;
            // Its section is written now, so the refresh does not start it in a child of its own.
            if (const std::string refusal = described->refusal(sampleRate); !refusal.empty()) {
                std::fprintf(stderr, "Plug-in \"%s\" %s: not offered\n", name.c_str(), refusal.c_str());
                // Only this content is withdrawn; the shell and its other contents are unaffected
                // and the shell still counts as examined.
                content->available = 0;
                content->bad = 1;
                continue;
            }
            FDefaults* inner = getPlugInSettings(content->name, content->folder);
            writeSection(inner, *described, *content);
            // Resets a proof from an earlier run, since the section now rests on the shell's
            // description again.
            if (inner != nullptr)
                inner->setInt(kProvenKey, 0);
            content->described = 1;
        }
        return true;
    }
    // A bundle with this name prefix that did not answer as a shell counts as examined, but
    // nothing about it is cached.
    if (entry->name.compare(0, 9, "WaveShell") == 0)
        return true;
    writeSection(getPlugInSettings(entry->name, entry->folder), answer, *entry);
    return true;
}

bool AFxManager::proveDescribed(AFxEntry* listed)
{
    // described is 0 for examined, 1 for only described by the shell and 2 for failed. Both
    // settled states answer at once, so a failure is not tried again through this method.
    if (listed->described != 1)
        return listed->described == 0;
    // The state stays at 1, so a later call can still examine it once a scanner is available.
    if (listed->builtIn == 0 && getScanProgram().empty())
        return false;
    const double engineRate = AEngineInterface::instance()->engineGetSampleRate();
    // The entry carries its content id, so the child opens this one plug-in and not the whole
    // shell.
    const bool examined = examine(listed, false, lastBlockSize > 0 ? lastBlockSize : 1024,
                                  engineRate > 0.0 ? engineRate : 44100.0);
    listed->described = examined ? 0 : 2;
    if (examined) {
        if (FDefaults* section = getPlugInSettings(listed->name, listed->folder))
            section->setInt(kProvenKey, 1);
        return true;
    }
    listed->available = 0;
    listed->bad = 1;
    badNames_.push_back(listed->name);
    uint32_t date = 0;
    // The same mark the refresh leaves: while the bundle's date stays the same, an unforced
    // refresh passes over this entry.
    if (FDefaults* section = getPlugInSettings(listed->name, listed->folder); section != nullptr && bundleDate(listed->path, date))
        section->setInt("Bad", int32_t(date));
    std::fprintf(stderr, "Plug-in \"%s\" could not be examined and is not offered\n", listed->name.c_str());
    return false;
}

// Built-in plug-ins run in this process anyway: they are examined here.
bool AFxManager::examineInProcess(AFxEntry* entry, bool force, int32_t blockSize, double sampleRate)
{
    const int32_t id = newInstance(entry->listIndex);
    if (id < 0)
        return false;
    ANEffect* effect = findInstanceEffect(id);
    if (effect == nullptr) {
        // The id was already given out, so it has to be returned even though no effect came with
        // it.
        removeInstance(id);
        return false;
    }
    effect->listIndex = entry->listIndex;
    if (!force && effect->dispatch(effGetPlugCategory, 0, 0, nullptr, 0.0f) == kPlugCategShell) {
        entry->available = 0;
        if (entry->name.compare(0, 9, "WaveShell") == 0)
            std::fprintf(stderr, "Shell \"%s\" listed\n", entry->name.c_str());
        // shellContents returns the finished list before the first entry is added, so the shell is
        // not being questioned while the manager's list grows.
        for (const auto& [uniqueId, name] : shellContents(*effect))
            listShellEntry(entry, uniqueId, name);
        // The effect leaves the instance list before it is destroyed, so the list never holds a
        // dangling pointer; the id is given up last.
        takeOutOfInstanceList(effect);
        disposeEffect(effect);
        removeInstance(id);
        return true;
    }
    std::string refusal;
    if (entry->name.compare(0, 9, "WaveShell") != 0) {
        // Rate and block size are set before open, so the plug-in opens with the values it is
        // examined for. The scanner child keeps the same order.
        effect->setSampleRate(float(sampleRate));
        effect->setBlockSize(blockSize);
        effect->open();
        const AFxScanAnswer answer = AFxScanAnswer::fromEffect(*effect);
        refusal = answer.refusal(sampleRate);
        if (refusal.empty())
            writeSection(getPlugInSettings(entry->name, entry->folder), answer, *entry);
        else
            std::fprintf(stderr, "Plug-in \"%s\" %s: not offered\n", entry->name.c_str(), refusal.c_str());
    }
    takeOutOfInstanceList(effect);
    // Processing is held while the ports go and the owner is cleared, so the engine does not run
    // in the middle of the change. It is released before the effect is destroyed.
    AEngineInterface::instance()->engineHoldProcessing();
    if (AFxManagerHooks& hooks = fxManagerHooks(); hooks.removeEffectPorts != nullptr)
        hooks.removeEffectPorts(effect);
    effect->owner = nullptr;
    AEngineInterface::instance()->engineReleaseProcessing();
    disposeEffect(effect);
    removeInstance(id);
    // The clean-up above runs for a refused plug-in too; only the result differs.
    return refusal.empty();
}

// ---- the scanner child ----------------------------------------------------------------------

bool AFxManager::getBundleDate(const std::string& path, uint32_t& date) { return bundleDate(path, date); }

ANEffect* AFxManager::startChildEffect(const char* bundle, const char* uniqueIdText, int& answer, int32_t& status)
{
    // The answer goes to the parent's pipe alone: what the plug-in prints goes to stderr, and
    // a program the plug-in starts does not inherit the pipe.
    answer = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    // The status is set ahead of each step, so an early return reports the step that failed: 3 for
    // the answer's descriptor, 4 for the path, 5 for the bundle and 6 for the instance.
    status = 3;
    if (answer < 0)
        return nullptr;
    // What the plug-in prints on stdout is dropped, unless the user asked to see it.
    const char* verbose = std::getenv(kVerboseScanVariable);
    if (verbose != nullptr && *verbose != 0) {
        std::fprintf(stderr, "Examining the plug-in \"%s\"%s%s\n", bundle,
                     std::strcmp(uniqueIdText, "0") == 0 ? "" : " for the id ",
                     std::strcmp(uniqueIdText, "0") == 0 ? "" : uniqueIdText);
        ::dup2(2, 1);
    } else if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, 1);
        ::close(null);
    }
    char resolved[PATH_MAX];
    status = 4;
    if (::realpath(bundle, resolved) == nullptr)
        return nullptr;
    const std::string path = resolved;
    const int32_t uniqueId = int32_t(std::strtol(uniqueIdText, nullptr, 10));
    auto* manager = new AFxManager(false); // left to the process's end: code may still run
    // Published before the bundle is loaded, so code that asks for the manager during loading
    // finds this one, as runScanMode does afterwards.
    global_.store(manager, std::memory_order_release);
    status = 5;
    if (!manager->loadBundle(path, parentOf(path), std::string()))
        return nullptr;
    // The manager is new and has loaded one bundle, so entry 0 is that bundle.
    AFxEntry* entry = manager->getPlugInEntry(0);
    entry->uniqueId = uniqueId;
    // With an id the entry stands for one content of the shell, otherwise for the bundle itself.
    // This is settled before the instance is made.
    entry->kind = uniqueId != 0 ? kFxKindShell : kFxKindFolder;
    const int32_t id = manager->newInstance(0);
    ANEffect* effect = id >= 0 ? manager->findInstanceEffect(id) : nullptr;
    status = effect != nullptr ? 0 : 6;
    return effect;
}

int32_t AFxManager::runScanMode(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], kEditorProbeOption) == 0)
        return runEditorProbe(argc, argv);
    // -1 tells the caller that this is no scan and the program should go on as usual; 0 and above
    // are exit codes of the child.
    if (argc < 2 || std::strcmp(argv[1], kScanOption) != 0)
        return -1;
    // The short form has only the bundle and the id and uses 44100 Hz, 1024 samples and no force.
    // The long form is what examine sends.
    if (argc != 4 && argc != 7)
        return 2;
    int answer = -1;
    int32_t status = 0;
    ANEffect* effect = startChildEffect(argv[2], argv[3], answer, status);
    if (effect == nullptr)
        return status;
    AFxManager* manager = get();
    const double rate = argc == 7 ? std::strtod(argv[4], nullptr) : 44100.0;
    const int32_t blockSize = argc == 7 ? int32_t(std::strtol(argv[5], nullptr, 10)) : 1024;
    const bool force = argc == 7 && std::strcmp(argv[6], "1") == 0;
    AFxScanAnswer result;
    if (!force && effect->dispatch(effGetPlugCategory, 0, 0, nullptr, 0.0f) == kPlugCategShell) {
        result.shell = true;
        result.category = kPlugCategShell;
        result.contained = shellContents(*effect);
        // Room for the greatest number of paths at their greatest length, each with one more byte
        // for its separator.
        std::vector<char> folders(size_t(AFxScanAnswer::kMaxWatched) * (AFxScanAnswer::kMaxWatchedPath + 1), 0);
        if (effect->dispatch(effVendorSpecific, kZovShellWatchIndex, intptr_t(folders.size()), folders.data(), 0.0f) == 1) {
            // Ends the text inside the buffer whatever the plug-in wrote.
            folders.back() = 0;
            const std::string text(folders.data());
            size_t at = 0;
            while (at < text.size() && result.watched.size() < AFxScanAnswer::kMaxWatched) {
                const size_t end = std::min(text.find('\n', at), text.size());
                // Relative and overlong paths are dropped. If none remains, the parent keeps no
                // shell answer and asks the shell again at the next refresh.
                if (end > at && text[at] == '/' && end - at <= AFxScanAnswer::kMaxWatchedPath)
                    result.watched.push_back(text.substr(at, end - at));
                at = end + 1;
            }
        }
        // A shell that makes its contents' records without starting them has each described
        // here, in this one child.
        if (effect->dispatch(effCanDo, 0, 0, const_cast<char*>(kZovCanDoDescribesShellContents), 0.0f) == 1)
            for (const auto& [contentId, name] : result.contained) {
                // Chooses which content the next instance is. It goes back to 0 after each round,
                // so the choice does not carry over.
                manager->setCurrentShellId(contentId);
                const int32_t instance = manager->newInstance(0);
                ANEffect* content = instance >= 0 ? manager->findInstanceEffect(instance) : nullptr;
                // A content that reports another id is not described, since the parent matches
                // descriptions by id.
                if (content != nullptr && content->getUniqueId() == contentId)
                    result.described.push_back(AFxScanAnswer::fromEffect(*content));
                // Each content is removed before the next is made, so only the shell and one
                // content exist at a time.
                if (content != nullptr) {
                    manager->takeOutOfInstanceList(content);
                    manager->disposeEffect(content);
                }
                if (instance >= 0)
                    manager->removeInstance(instance);
                manager->setCurrentShellId(0);
            }
    } else {
        effect->setSampleRate(float(rate));
        effect->setBlockSize(blockSize);
        effect->open();
        result = AFxScanAnswer::fromEffect(*effect);
    }
    const std::string text = result.format();
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so writing goes on from where it stopped. A
        // failure ends with 7, and the parent then discards the answer.
        const ssize_t n = ::write(answer, text.data() + done, text.size() - done);
        if (n <= 0)
            return 7;
        done += size_t(n);
    }
    return 0;
}

} // namespace lumetra
