// The native file system's whole-folder operations, trash, file types, size texts,
// volumes, links and resource forks.
#include "persistence/files/FNFileSystem.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FPath.h"
#include "persistence/files/ProgressForwarder.h"
#include "platform/fsmeta/FsMeta.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// The two copying texts end in a blank because the file name is appended straight after them.
UTranslatedString copyingForkText{"Copying Resource Fork: "};
UTranslatedString copyingFileText{"Copying File: "};
UTranslatedString harddiskText{"Harddisk"};
UTranslatedString floppyText{"Floppy Disk"};
UTranslatedString compactDiscText{"Compact Disc"};
UTranslatedString networkText{"Network Drive"};
UTranslatedString bytesText{"Bytes"};
UTranslatedString kiloText{"KB"};
UTranslatedString megaText{"MB"};
UTranslatedString gigaText{"GB"};

constexpr int64_t kForkBlock = 65536;
// A kernel copy in slices this large keeps the progress and the abort responsive.
constexpr int64_t kCopySlice = int64_t(8) << 20;
constexpr size_t kCopyBuffer = size_t(1) << 20;

// Copies to the end of the source: in the kernel while it can, else through a buffer.
bool copyDescriptors(int from, int to, ProgressForwarder* progress, const uint8_t& cancelled)
{
    int64_t done = 0;
    bool kernel = true;
    std::unique_ptr<uint8_t[]> buffer;
    for (;;) {
        ssize_t moved = 0;
        if (kernel) {
            // Both ways of copying use the descriptors' own file offsets, so a switch to the
            // buffer goes on exactly where the kernel stopped, with no byte copied twice or left
            // out.
            moved = ::copy_file_range(from, nullptr, to, nullptr, size_t(kCopySlice), 0);
            // These errors are taken to mean that the kernel cannot copy between these two files,
            // not that the data is bad, so the same stretch is tried again with read and write.
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
                kernel = false;
                continue;
            }
        } else {
            if (!buffer)
                buffer = std::make_unique<uint8_t[]>(kCopyBuffer);
            moved = ::read(from, buffer.get(), kCopyBuffer);
            // A write may take fewer bytes than asked, so the rest is offered again: of 1048576
            // bytes read, a first write of 400000 leaves 648576 for the next round.
            for (ssize_t written = 0; moved > 0 && written < moved;) {
                const ssize_t n = ::write(to, buffer.get() + written, size_t(moved - written));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                written += n;
            }
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved < 0)
            return false;
        // Zero bytes moved means the end of the source, the only way this function succeeds.
        if (moved == 0)
            return true;
        done += moved;
        if (progress) {
            // The bar counts in kilobytes so that files past 2 GiB stay in its range.
            progress->setPosition(int32_t(std::min<int64_t>(done / 1024, INT32_MAX)));
            // The progress holds the flag's address and may set it during setPosition, so it is
            // read right after that call. Without a progress nothing can cancel the copy.
            if (cancelled)
                return false;
        }
    }
}

// Atomic, so that setRunLoopStep may be called while findByName runs on another thread. Null means
// that there is no step to call.
std::atomic<void (*)()> runLoopStep{nullptr};

FNPath* asNative(FPath* path) { return path && path->isA("FNPath") ? static_cast<FNPath*>(path) : nullptr; }

// Whether the native text names the folder or an item below it.
bool isAtOrBelow(const std::string& item, const std::string& folder)
{
    // The slash test keeps neighbours apart: with the folder /a/b, the item /a/b/c lies below it,
    // while /a/bc has a c where the slash must be and does not.
    return item == folder || (item.size() > folder.size() && item.compare(0, folder.size(), folder) == 0 &&
                              item[folder.size()] == '/');
}

} // namespace

// Recreates the folders of source under target, without their files. The names between an entry
// and source are collected while ascending and so come out backwards: /src/x/y gives y, then x,
// and the reverse loop builds x/y below target.
bool FNFileSystem::copyFolderStructure(FPath* source, FPath* target)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(target);
    if (!from || !to)
        return false;
    // A target inside the source is not copied into itself.
    const std::string targetText = to->nativePath();
    FFileWalker walker(new FNPath(*from));
    while (FPath* entry = walker.next()) {
        if (!entry->isFolder() || isAtOrBelow(static_cast<FNPath*>(entry)->nativePath(), targetText))
            continue;
        std::vector<CmStr> names;
        FNPath up(*static_cast<FNPath*>(entry));
        while (!up.isSamePath(*from)) {
            // Meeting the root before source means that the entry does not lie below source.
            // Without this test the loop would not end.
            if (up.isRoot())
                return false;
            names.emplace_back(up.getName());
            up.ascend();
        }
        FNPath made(*to);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            made.descend(name->text(), kPathFolder);
        // createFolder makes missing parents too, so the order in which the walker delivers the
        // folders does not matter.
        createFolder(&made);
    }
    return true;
}

// Copies the files and, as far as depth allows, the subfolders. A depth of 0 takes only the files
// directly in source, 2 goes two levels further down, and -1 is handed on unchanged and so sets no
// limit.
void FNFileSystem::copyFolderContents(FPath* source, FPath* target, int32_t depth)
{
    FNPath* to = asNative(target);
    if (!asNative(source) || !to)
        return;
    const std::string targetText = to->nativePath();
    FNFileIterator listing(source);
    while (FPath* entry = listing.next()) {
        // The iterator refills one entry object at each step, so the item is copied before the
        // work on it begins.
        FNPath item(*static_cast<FNPath*>(entry));
        if (item.isFolder()) {
            // When target lies inside source, descending into it would copy the fresh copies
            // again.
            if (depth == 0 || isAtOrBelow(item.nativePath(), targetText))
                continue;
            FNPath folder(*to);
            folder.descend(item.getName(), kPathFolder);
            createFolder(&folder);
            copyFolderContents(&item, &folder, depth == -1 ? -1 : depth - 1);
        } else if (item.isFile()) {
            FNPath file(*to);
            file.descend(item.getName(), kPathFile);
            // copyFile answers the given target or, if a folder already stands there, a new path
            // with a reference of its own. Only the latter is released here.
            FPath* copied = copyFile(&item, &file, nullptr);
            if (copied && copied != &file)
                copied->release();
        }
    }
}

// Works from the bottom up: each subfolder is first treated in the same way and then removed if
// nothing in it has to stay. The folder passed in is not removed; the answer leaves that to the
// caller. A file in a/b/c keeps a, a/b and a/b/c.
bool FNFileSystem::removeEmptySubfolders(FPath* folder)
{
    if (!asNative(folder))
        return false;
    bool empty = true;
    FNFileIterator listing(folder);
    while (FPath* entry = listing.next()) {
        if (!entry->isFolder()) {
            empty = false;
            continue;
        }
        FNPath sub(*static_cast<FNPath*>(entry));
        if (removeEmptySubfolders(&sub))
            removeFolder(&sub, false);
        else
            empty = false;
    }
    return empty;
}

// Copies into a file that must not exist yet. O_EXCL makes the test and the creation one step, so
// two callers with the same target cannot both create it, and the unlink after a failed copy
// concerns a file that this call made itself.
bool FNFileSystem::copyFileExclusive(FPath* source, FPath* target, ProgressForwarder* progress)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(target);
    if (!from || !to || from->isFolder() || to->isFolder())
        return false;
    const std::string sourceText = from->nativePath(), targetText = to->nativePath();
    const int in = ::open(sourceText.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    // Asks the open descriptor rather than the name, so the answer holds for the very file that
    // will be read. Devices, pipes and folders are refused.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(targetText.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return false;
    }
    uint8_t cancelled = 0;
    if (progress) {
        // The progress is given the address of a local variable, so it must be taken back before
        // this function returns. Success and failure of the copy both pass the lines that do so.
        progress->setAbortFlag(&cancelled);
        progress->begin();
        progress->setMinimum(0);
        progress->setMaximum(int32_t(std::min<int64_t>(int64_t(info.st_size) / 1024, INT32_MAX)));
        progress->setPosition(0);
        CmStr text(copyingFileText.getText());
        text += from->getName();
        progress->setText(text.text());
    }
    bool ok = copyDescriptors(in, out, progress, cancelled);
    if (progress) {
        progress->end();
        progress->setAbortFlag(nullptr);
    }
    ::close(in);
    // The last bytes may reach the disk only at close: its error decides too.
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(targetText.c_str());
        return false;
    }
    // The progress has already ended at this point, so the fork is copied without one.
    copyResourceFork(from, to, nullptr);
    return true;
}

bool FNFileSystem::isFolderEmpty(FPath* folder)
{
    if (!asNative(folder))
        return false;
    FNFileIterator listing(folder);
    return listing.getEntry() == nullptr;
}

bool FNFileSystem::moveToTrash(FPath* path)
{
    FNPath* native = asNative(path);
    return native && fsmeta::moveToTrash(native->nativePath().c_str()) == 0;
}

bool FNFileSystem::retypeFile(FPath* path, const FFileType& type)
{
    if (!path)
        return false;
    // The clone keeps the old name, because path receives its new extension before the file on
    // disk is renamed, and renameFile needs the old location together with the new name.
    FPath* old = static_cast<FPath*>(path->clone());
    path->setFileType(type);
    path->addExtension(true);
    renameFile(old, path->getName());
    old->release();
    return true;
}

// Adds copies of the matching entries to result, those found directly in folder before those from
// its subfolders.
void FNFileSystem::findByName(const char* name, FPath* folder, CmContainer& result)
{
    if (!name || !asNative(folder))
        return;
    const CmStr wanted(name);
    std::vector<FNPath> folders;
    {
        // Subfolders are gathered first and the listing ends with this block, so a deep search
        // does not keep one listing open per level.
        FNFileIterator listing(folder);
        while (FPath* entry = listing.next()) {
            if (wanted.compare(CmStr(entry->getName())) == 0)
                result.add(entry->clone());
            // Links are not followed, so a link to a parent folder cannot send the search in
            // circles.
            if (entry->isFolder() && !entry->isLink())
                folders.emplace_back(*static_cast<FNPath*>(entry));
        }
    }
    // The pointer is loaded once into a local, so a reset to null between the test and the call
    // does no harm.
    if (void (*step)() = runLoopStep.load())
        step();
    for (FNPath& sub : folders)
        findByName(name, &sub, result);
}

void FNFileSystem::setRunLoopStep(void (*step)()) { runLoopStep.store(step); }

bool FNFileSystem::formatSize(FPath* path, CmStr& text, int32_t unit)
{
    FNPath* native = asNative(path);
    fsmeta::ItemStatus status;
    // An empty file counts as a failure too, and text then stays as it was.
    if (!native || !fsmeta::itemStatus(native->nativePath().c_str(), status, true) || status.size <= 0)
        return false;
    double size = double(status.size);
    int32_t u = 1;
    // Unit 1 forces bytes, 2 to 4 stop at KB, MB or GB at the latest, and another value such as 0
    // lets the size decide. With 0, 1536 bytes read 1.500 KB, while exactly 1024 bytes stay in
    // bytes and read 1.024.
    if (unit != 1) {
        while (size > 1024 && u != unit && u < 4) {
            size /= 1024;
            ++u;
        }
    }
    // Bytes show as thousands with three decimals: 1234 bytes read 1.234.
    if (u == 1)
        size /= 1000;
    UTranslatedString* names[] = {&bytesText, &kiloText, &megaText, &gigaText};
    text.format("%.3f %s", size, names[u - 1]->getText());
    return true;
}

void FNFileSystem::listVolumes(CmContainer& result, int32_t mask)
{
    for (const fsmeta::Volume& volume : fsmeta::listVolumes()) {
        auto* root = new FNPath(volume.mountPoint.c_str(), kPathFolder);
        // The kinds are tested as bits, so mask may combine several. A root that does not match is
        // released, since nobody else holds it.
        if (getVolumeKind(root) & mask)
            result.add(root);
        else
            root->release();
    }
}

int32_t FNFileSystem::getVolumeKind(FPath* path)
{
    FNPath* native = asNative(path);
    switch (fsmeta::volumeKind(native ? native->nativePath().c_str() : nullptr)) {
    case fsmeta::VolumeKind::network: return kVolumeNetwork;
    case fsmeta::VolumeKind::removable: return kVolumeEjectable;
    case fsmeta::VolumeKind::local: break;
    }
    // Whatever is neither network nor removable counts as a hard disk, so the caller is given a
    // kind in any case.
    return kVolumeHarddisk;
}

const char* FNFileSystem::getVolumeKindName(int32_t kind)
{
    switch (kind) {
    case kVolumeHarddisk: return harddiskText.getText();
    case kVolumeEjectable: return floppyText.getText();
    case kVolumeCompactDisc: return compactDiscText.getText();
    case kVolumeNetwork: return networkText.getText();
    default: return nullptr;
    }
}

FPath* FNFileSystem::getRootFolder(FPath* path)
{
    if (!path)
        return nullptr;
    // The ascent works on a clone, which the caller must release; path itself stays as it was.
    FPath* root = static_cast<FPath*>(path->clone());
    // A relative path never reaches "/": it stops where ascending changes nothing.
    for (CmStr before; !root->isRoot();) {
        before = root->fullPath();
        root->ascend();
        if (root->fullPath().compare(before) == 0)
            break;
    }
    return root;
}

bool FNFileSystem::getVolumeSpace(FPath* path, uint64_t& freeBytes, uint64_t* second)
{
    // The second value is set to 0 whatever happens. On failure freeBytes becomes 2147483647, so
    // both hold a defined value after each call.
    if (second)
        *second = 0;
    FNPath* native = asNative(path);
    if (native && fsmeta::volumeSpace(native->nativePath().c_str(), freeBytes))
        return true;
    freeBytes = 2147483647;
    return false;
}

// Rewrites path in place to name the link's target, its kind included. If the path is not native
// or the link cannot be resolved, it stays unchanged.
bool FNFileSystem::resolveAlias(FPath* path)
{
    FNPath* native = asNative(path);
    std::string target;
    if (!native || !fsmeta::resolveLink(native->nativePath().c_str(), target))
        return false;
    native->setNativePath(target.c_str());
    native->setKind(fsmeta::folderExists(target.c_str()) ? kPathFolder : kPathFile);
    return true;
}

bool FNFileSystem::copyResourceFork(FPath* source, FPath* target, ProgressForwarder* progress)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(target);
    if (!from || !to)
        return false;
    fsmeta::ForkStore& forks = fsmeta::forkStore();
    const std::string sourceText = from->nativePath(), targetText = to->nativePath();
    uint8_t cancelled = 0;
    if (progress) {
        // Only with a progress is the length asked first: an empty or missing fork then ends in
        // success before any display begins.
        const int64_t length = forks.length(sourceText.c_str());
        if (length <= 0)
            return true;
        progress->begin();
        progress->setMinimum(0);
        progress->setMaximum(int32_t(std::min<int64_t>(length, INT32_MAX)));
        progress->setPosition(0);
        CmStr text(copyingForkText.getText());
        text += from->getName();
        progress->setText(text.text());
        progress->setAbortFlag(&cancelled);
    }
    std::unique_ptr<fsmeta::ForkHandle> in(forks.open(sourceText.c_str(), false));
    // The target's fork is opened only once the source's is open, so that none is created for
    // nothing.
    std::unique_ptr<fsmeta::ForkHandle> out(in ? forks.open(targetText.c_str(), true) : nullptr);
    bool failed = false;
    if (in && out) {
        auto buffer = std::make_unique<uint8_t[]>(size_t(kForkBlock));
        for (;;) {
            const int64_t got = in->read(buffer.get(), kForkBlock);
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            // A short write counts as a failure here, unlike in copyDescriptors, which writes the
            // rest in another round.
            if (out->write(buffer.get(), got) != got) {
                failed = true;
                break;
            }
            if (progress) {
                // The sum is formed in 64 bits and cut to INT32_MAX before the cast, so the
                // position cannot overflow.
                progress->setPosition(int32_t(std::min<int64_t>(progress->getPosition() + got, INT32_MAX)));
                if (cancelled) {
                    failed = true;
                    break;
                }
            }
        }
    }
    in.reset();
    out.reset();
    if (progress) {
        progress->end();
        // The flag is local to this call, so the progress must let go of its address before the
        // return.
        progress->setAbortFlag(nullptr);
    }
    return !failed;
}

} // namespace lumetra
