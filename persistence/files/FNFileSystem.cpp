/*
 * Carries out the native file system's work on single files and folders, from creating, opening
 * and closing to moving, copying, measuring and listing. Paths arrive as FPath; most operations
 * narrow them with asNative and hand the native text to fsmeta or an FFileStream. New files and
 * folders pass through createFolderChain, which makes missing parents first. Stream operations
 * translate errno values into the program's codes and texts through report. FNFileIterator takes a
 * folder's listing once and then shows its entries one at a time through a single path object that
 * it refills.
 */
#include "persistence/files/FNFileSystem.h"

#include "persistence/files/FFinderStamp.h"

#include "foundation/misc/CmTime.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "persistence/files/FPath.h"
#include "persistence/files/NativeText.h"
#include "persistence/streams/FFileStream.h"
#include "platform/bundle/Bundle.h"
#include "platform/fsmeta/FsMeta.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumetra {

namespace {

UTranslatedString noErrorText{"No error occurred."};
UTranslatedString notAllowedText{"This operation is not allowed."};
UTranslatedString notFoundText{"The file/folder could not be found at this location."};
UTranslatedString readWriteText{"A reading/writing error occurred. This disk is not working normaly."};
UTranslatedString diskFullText{"This disk is full."};
UTranslatedString readOnlyText{"This disk is read only."};
UTranslatedString nameTooLongText{"This name is too long."};
UTranslatedString unexpectedText{"An unexpected error occurred. The system's description is: "};

constexpr uint32_t kUnknownCreator = 0x3F3F3F3F; // "????"
// The longest name that makeValidName lets through uncut.
constexpr int32_t kMaxNameLength = 1024;

FNPath* asNative(FPath* path) { return path && path->isA("FNPath") ? static_cast<FNPath*>(path) : nullptr; }

// The native text of any path object: an FNPath converts; a plain path is taken as it is.
std::string nativeTextOf(FPath* path)
{
    if (FNPath* native = asNative(path))
        return native->nativePath();
    return path ? std::string(path->fullPath().text()) : std::string();
}

// The code is written on success as well, while the text is touched only for a real error, so text
// from an earlier call survives a successful one.
void report(int32_t platformError, int32_t* errorCode, CmStr* errorText)
{
    const int32_t code = FNFileSystem::errorCode(platformError);
    if (errorCode)
        *errorCode = code;
    if (errorText && code != 0)
        FNFileSystem::errorText(platformError, *errorText);
}

// Answers a stream with one reference for the caller, or null once the error is reported. The
// error is read before the stream is released, since the stream holds it.
FFileStream* openStream(FNPath* path, int32_t openMode, const char* stdioMode, int32_t* errorCode,
                        CmStr* errorText)
{
    auto* stream = new FFileStream(openMode);
    // The stream holds a copy of its own: a path's count is not synchronised, and a stream
    // is often closed on a worker while the caller's path is let go elsewhere.
    auto* own = static_cast<FNPath*>(path->clone());
    stream->setPath(own);
    own->release();
    if (!stream->openNative(path->nativePath().c_str(), stdioMode)) {
        report(stream->getError(), errorCode, errorText);
        stream->release();
        return nullptr;
    }
    if (errorCode)
        *errorCode = 0;
    return stream;
}

// Creates the folder and its missing parents; 0 or the errno value of the step that failed.
int createFolderChain(FNFileSystem& system, FNPath& path)
{
    // A file path stands for the folder that holds it, so createFile can pass the path of the new
    // file directly. The work is then done on a copy, and the caller's path keeps its kind.
    if (path.isFile()) {
        FNPath parent(path);
        parent.ascend();
        return createFolderChain(system, parent);
    }
    if (system.folderExists(&path))
        return 0;
    // A missing root has no parent left to try, so the recursion ends here.
    if (path.isRoot())
        return ENOENT;
    FNPath parent(path);
    parent.ascend();
    // A relative path ascends to itself in the end: only absolute paths reach the root.
    if (std::strcmp(parent.fullPath().text(), path.fullPath().text()) == 0)
        return ENOENT;
    // Parents come first: for /a/b/c with only /a present, the calls descend to /a, find it, and
    // make /a/b and then /a/b/c on the way back. The first error stops the chain, and folders made
    // up to then stay.
    if (int error = createFolderChain(system, parent))
        return error;
    const std::string native = path.nativePath();
    int error = fsmeta::makeFolder(native.c_str(), 0777);
    // Someone else may have made it meanwhile.
    if (error == EEXIST && fsmeta::folderExists(native.c_str(), true))
        error = 0;
    // The kind changes only after success, so a failed call does not turn path into a folder.
    if (error == 0)
        path.setKind(kPathFolder);
    return error;
}

CmTime localTime(int64_t seconds)
{
    const std::time_t t = std::time_t(seconds);
    struct tm parts;
    // localtime_r fills the local struct instead of a buffer shared between threads. Its months
    // count from 0 and its years from 1900, so tm_mon 0 and tm_year 100 become month 1 of the year
    // 2000.
    if (!::localtime_r(&t, &parts))
        return CmTime();
    CmDate date(uint32_t(parts.tm_mday), uint32_t(parts.tm_mon + 1), uint32_t(parts.tm_year + 1900));
    return CmTime(date, uint32_t(parts.tm_hour), uint32_t(parts.tm_min), uint32_t(parts.tm_sec));
}

} // namespace

// --- FNFileSystem ---------------------------------------------------------------------------

FNFileSystem::FNFileSystem() : creatorCode_(kUnknownCreator), defaultFolder_(new FNPath(kPathFile)) {}

// Both objects then share one default folder, so a change to that path object through one is seen
// by the other. The retain balances the release in the destructor.
FNFileSystem::FNFileSystem(const FNFileSystem& other)
    : FFileSystem(other), creatorCode_(other.creatorCode_), defaultFolder_(other.defaultFolder_)
{
    defaultFolder_->retain();
}

FNFileSystem::~FNFileSystem() { defaultFolder_->release(); }

// Made on first use and never deleted, so it can still be used while static objects are torn down
// at exit.
FNFileSystem& FNFileSystem::getNativeFileSystem()
{
    static FNFileSystem* instance = new FNFileSystem();
    return *instance;
}

void FNFileSystem::resetNativeFileSystemForTesting()
{
    FNFileSystem& system = getNativeFileSystem();
    system.creatorCode_ = kUnknownCreator;
    // The default folder is replaced rather than cleared, so a copied file system that shares the
    // old object keeps it as it was.
    system.defaultFolder_->release();
    system.defaultFolder_ = new FNPath(kPathFile);
}

// Creates the file for writing, together with the folders above it that are missing. A path that
// is not native gives null and leaves errorCode and errorText untouched.
FStream* FNFileSystem::createFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    FNPath* native = asNative(path);
    if (!native)
        return nullptr;
    if (int error = createFolderChain(*this, *native)) {
        report(error, errorCode, errorText);
        return nullptr;
    }
    const bool update = (openMode & kOpenReadWriteMask) != 0;
    // A name reserved by an exclusive create is an empty file, opened as it stands:
    // truncating it changes nothing, but ext4 writes a file truncated to zero back to disk
    // as it closes, which halves the speed of a render into it.
    struct stat status;
    if (update && ::stat(native->nativePath().c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == 0) {
        // Errors of this first try are not reported, because the ordinary open below tries again
        // and reports its own.
        if (FFileStream* stream = openStream(native, openMode, "rb+", nullptr, nullptr)) {
            // The file may have grown between the stat and the open, so the size is asked again on
            // the open stream. If it is no longer empty, the stream is closed and the truncating
            // open follows.
            if (stream->getSize() == 0)
                return stream;
            closeFile(stream);
        }
    }
    // Both modes create a missing file and cut an existing one to zero length; the plus adds
    // reading.
    FStream* stream = openStream(native, openMode, update ? "wb+" : "wb", errorCode, errorText);
    if (stream)
        stampCreatedFile(native->nativePath(), native->getFileType().getMacType());
    return stream;
}

// Opens what is already there: neither rb nor rb+ creates a missing file or truncates an existing
// one.
FStream* FNFileSystem::openFile(FPath* path, int32_t openMode, int32_t* errorCode, CmStr* errorText)
{
    FNPath* native = asNative(path);
    if (!native)
        return nullptr;
    return openStream(native, openMode, (openMode & kOpenReadWriteMask) ? "rb+" : "rb", errorCode, errorText);
}

// Closes the stream and gives up the caller's reference, so it must not be used afterwards,
// whatever the answer. A null stream or one of another class is left alone, not released, and
// counts as success.
bool FNFileSystem::closeFile(FStream* stream, int32_t* errorCode, CmStr* errorText)
{
    if (!stream || !stream->isA("FFileStream"))
        return true;
    auto* file = static_cast<FFileStream*>(stream);
    // Bytes the buffer still held may fail at the close; any write that failed before
    // fails the close too, so that a writer learns of it.
    const bool closed = file->close();
    // Read before the release, which may delete the stream and its error with it.
    const int32_t error = file->getError();
    report(error, errorCode, errorText);
    file->release();
    return closed && error == 0;
}

bool FNFileSystem::removeFile(FPath* path)
{
    FNPath* native = asNative(path);
    return native && fsmeta::removeItem(native->nativePath().c_str()) == 0;
}

bool FNFileSystem::exists(FPath* path)
{
    FNPath* native = asNative(path);
    return native && fsmeta::exists(native->nativePath().c_str());
}

bool FNFileSystem::renameFile(FPath* path, const char* newName)
{
    FNPath* native = asNative(path);
    // A name with a "/" would move the item into another folder.
    if (!native || !newName || !*newName || std::strchr(newName, '/'))
        return false;
    const CmStr oldName(native->getName());
    const std::string oldText = native->nativePath();
    // The new name is set first because the path itself builds the native text of the target. If
    // the system refuses, the old name is put back, so path goes on naming the item where it
    // really is.
    native->setName(newName);
    if (fsmeta::renameItem(oldText.c_str(), native->nativePath().c_str()) != 0) {
        native->setName(oldName.text());
        return false;
    }
    return true;
}

bool FNFileSystem::moveFile(FPath* source, FPath* target, bool updateSource)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(target);
    // An existing target or a missing source ends the call before anything is moved.
    if (!from || !to || exists(to) || !exists(from))
        return false;
    const std::string targetText = to->nativePath();
    const int error = fsmeta::renameItem(from->nativePath().c_str(), targetText.c_str());
    // A rename cannot cross file systems and answers EXDEV. The file is then copied, and the
    // source is removed only after the copy succeeded. copyFile refuses folders, so a folder
    // cannot be moved this way.
    if (error == EXDEV) {
        FPath* copy = copyFile(from, to, nullptr);
        if (!copy)
            return false;
        if (copy != to)
            copy->release();
        removeFile(from);
    } else if (error != 0) {
        return false;
    }
    if (updateSource)
        from->setNativePath(targetText.c_str());
    return true;
}

// The answer is either target itself, without a new reference, or, if target is an existing
// folder, a new path inside it with a reference the caller must release. Compare it with target
// before releasing, as moveFile and copyFolderContents do. Null means failure.
FPath* FNFileSystem::copyFile(FPath* source, FPath* target, ProgressForwarder* progress)
{
    FNPath* from = asNative(source);
    FNPath* to = asNative(target);
    if (!from || !to || from->isFolder())
        return nullptr;
    const std::string sourceText = from->nativePath();
    if (!fsmeta::exists(sourceText.c_str()) || fsmeta::folderExists(sourceText.c_str(), true))
        return nullptr;
    FNPath* effective = to;
    const std::string targetText = to->nativePath();
    if (fsmeta::folderExists(targetText.c_str(), true)) {
        // Built from the native texts, so that either side's encoding carries over.
        std::string inside = targetText;
        if (inside.back() != '/')
            inside += '/';
        // Appends what follows the last slash of the source: /src/a.txt copied to the folder /dst
        // gives /dst/a.txt.
        inside += sourceText.substr(sourceText.rfind('/') + 1);
        effective = new FNPath(inside.c_str(), kPathFile);
    } else if (to->isFolder()) {
        // A target marked as a folder but absent from the disk is refused, not created.
        return nullptr;
    }
    if (!FFileSystem::copyFile(from, effective, progress)) {
        // Only the path made above belongs to this call; target stays the caller's.
        if (effective != to)
            effective->release();
        return nullptr;
    }
    copyResourceFork(from, effective, progress);
    return effective;
}

bool FNFileSystem::createFolder(FPath* path)
{
    FNPath* native = asNative(path);
    return native && createFolderChain(*this, *native) == 0;
}

bool FNFileSystem::setCurrentFolder(FPath* path)
{
    FNPath* native = asNative(path);
    return native && fsmeta::changeCurrentFolder(native->nativePath().c_str()) == 0;
}

bool FNFileSystem::getVolumeName(FPath* path, CmStr& name)
{
    FNPath* native = asNative(path);
    std::string volume;
    if (!native || !fsmeta::volumeName(native->nativePath().c_str(), volume))
        return false;
    // The system's text is converted for the application before it reaches the caller. On failure
    // name keeps its old content.
    CmStr text(volume.c_str());
    nativetext::toApplication(text);
    name = text;
    return true;
}

bool FNFileSystem::removeFolder(FPath* path, bool recursive)
{
    FNPath* native = asNative(path);
    if (!native)
        return false;
    const std::string text = native->nativePath();
    // removeTree answers a bool while removeItem answers 0 for success, hence the two different
    // tests.
    if (recursive)
        return fsmeta::removeTree(text.c_str());
    return fsmeta::removeItem(text.c_str()) == 0;
}

bool FNFileSystem::getFileTimes(FPath* path, CmTime* modified, CmTime* created)
{
    FNPath* native = asNative(path);
    fsmeta::ItemStatus status;
    if (!native || !fsmeta::itemStatus(native->nativePath().c_str(), status, true))
        return false;
    if (modified)
        *modified = localTime(status.modified);
    if (created)
        *created = localTime(status.created);
    return true;
}

int32_t FNFileSystem::getFileSize(FPath* path)
{
    FNPath* native = asNative(path);
    fsmeta::ItemStatus status;
    if (!native || !fsmeta::itemStatus(native->nativePath().c_str(), status, true))
        return 0;
    // Only the low 32 bits are kept: 3 GiB come out as -1073741824 and 5 GiB as 1073741824.
    // getFileSize64 gives the full value. In both, a failure answers 0 like an empty file.
    return int32_t(uint32_t(uint64_t(status.size)));
}

int64_t FNFileSystem::getFileSize64(FPath* path)
{
    FNPath* native = asNative(path);
    fsmeta::ItemStatus status;
    if (!native || !fsmeta::itemStatus(native->nativePath().c_str(), status, true))
        return 0;
    return int64_t(status.size);
}

int32_t FNFileSystem::getStreamSize(FStream* stream)
{
    if (!stream || !stream->isA("FFileStream"))
        return 0;
    // The size the stream sees, bytes still in its buffer included.
    return int32_t(uint32_t(uint64_t(static_cast<FFileStream*>(stream)->getSize())));
}

// Cuts first and then replaces one character by one, so the length limit still holds at the end.
// The name a/b? becomes a_b_ and the answer is true; false means that nothing had to change.
bool FNFileSystem::makeValidName(CmStr& name)
{
    bool changed = false;
    if (name.length() > kMaxNameLength) {
        name.setLength(kMaxNameLength);
        changed = true;
    }
    for (char bad : {'/', '*', '?'}) {
        if (name.findChar(bad) >= 0) {
            name.replaceChar(bad, '_');
            changed = true;
        }
    }
    return changed;
}

FFileIterator* FNFileSystem::createIterator(FPath* folder)
{
    // An iterator is made even for a folder that cannot be listed; its count is then -1 and it
    // yields no entries.
    return asNative(folder) ? new FNFileIterator(folder) : nullptr;
}

bool FNFileSystem::folderExists(FPath* path)
{
    if (!path || !fsmeta::folderExists(nativeTextOf(path).c_str(), true))
        return false;
    // A positive answer also marks path as a folder, so asking may change the path. A negative one
    // leaves its kind alone.
    path->setKind(kPathFolder);
    return true;
}

bool FNFileSystem::isWritable(FPath* path)
{
    fsmeta::ItemStatus status;
    if (!path || !fsmeta::itemStatus(nativeTextOf(path).c_str(), status, true))
        return false;
    // Judges by the permission bits, without trying to write. Mode 0666 passes at this first test
    // for everyone, while 0644 passes only at the last one, when the process runs as the owner.
    if (status.mode & S_IWOTH)
        return true;
    if ((status.mode & S_IWGRP) && status.group == uint32_t(::getgid()))
        return true;
    return (status.mode & S_IWUSR) && status.owner == uint32_t(::getuid());
}

bool FNFileSystem::setWritable(FPath*, bool) { return false; }

int32_t FNFileSystem::errorCode(int32_t platformError)
{
    switch (platformError) {
    case 0: return kFileNoError;
    case EPERM:
    case EACCES: return kFileErrorNotAllowed;
    case ENOENT: return kFileErrorNotFound;
    case EIO: return kFileErrorReadWrite;
    case ENOSPC: return kFileErrorDiskFull;
    case EROFS: return kFileErrorUnexpected;
    case ENAMETOOLONG: return kFileErrorNameTooLong;
    default: return kFileErrorUnexpected;
    }
}

// Takes the platform's number and not the translated code, because many errors share
// kFileErrorUnexpected and their own description would be lost.
void FNFileSystem::errorText(int32_t platformError, CmStr& text)
{
    switch (platformError) {
    case 0: text = noErrorText.getText(); return;
    case EPERM:
    case EACCES: text = notAllowedText.getText(); return;
    case ENOENT: text = notFoundText.getText(); return;
    case EIO: text = readWriteText.getText(); return;
    case ENOSPC: text = diskFullText.getText(); return;
    case EROFS: text = readOnlyText.getText(); return;
    case ENAMETOOLONG: text = nameTooLongText.getText(); return;
    default: break;
    }
    char buffer[256];
    // This strerror_r answers the address of the text, which need not be buffer, so its result is
    // used and buffer is not read directly.
    CmStr description(::strerror_r(platformError, buffer, sizeof buffer));
    nativetext::toApplication(description);
    text = unexpectedText.getText();
    text += description;
}

// --- FNFileIterator -------------------------------------------------------------------------

FNFileIterator::FNFileIterator() : entry_(new FNPath(kPathFile)), listing_(std::make_unique<fsmeta::FolderListing>())
{
}

FNFileIterator::FNFileIterator(FPath* folder)
    : FFileIterator(folder), entry_(new FNPath(kPathFile)), listing_(std::make_unique<fsmeta::FolderListing>())
{
    FNPath* native = asNative(folder);
    const std::string text = native ? native->nativePath() : std::string();
    if (!native || !listing_->open(text.c_str())) {
        // The -1 sets a folder that could not be listed apart from an empty one, whose count is 0.
        // getEntry answers null for both.
        count_ = -1;
        return;
    }
    // kept_ holds the listing's indexes of files and folders and passes over other kinds. For a
    // file, a socket and a folder it becomes 0, 2 and count_ becomes 2, so positions count kept
    // entries, not listed ones.
    for (int32_t i = 0; i < listing_->count(); ++i) {
        const fsmeta::EntryType type = listing_->type(i);
        if (type == fsmeta::EntryType::file || type == fsmeta::EntryType::folder)
            kept_.push_back(i);
    }
    count_ = int32_t(kept_.size());
    folderNative_ = text;
    if (folderNative_.back() != '/')
        folderNative_ += '/';
    // folderText_ stays empty for a path whose text is UTF-8, and getEntry takes that as the sign
    // to leave the names in UTF-8 too.
    if (!native->isTextUtf8()) {
        folderText_ = native->fullPath().text();
        if (folderText_.empty() || folderText_.back() != '/')
            folderText_ += '/';
    }
}

// The copy gets an entry object of its own, so that stepping one iterator does not rewrite the
// entry the other has handed out. It goes on from the same position.
FNFileIterator::FNFileIterator(const FNFileIterator& other)
    : FFileIterator(other), entry_(new FNPath(*other.entry_)), position_(other.position_), count_(other.count_),
      listing_(std::make_unique<fsmeta::FolderListing>(*other.listing_)), kept_(other.kept_),
      folderText_(other.folderText_), folderNative_(other.folderNative_)
{
}

FNFileIterator::~FNFileIterator() { entry_->release(); }

// Answers the current entry without moving on. It is the same object at each call, refilled and
// without a new reference, so whoever wants to keep it past the next step must copy it, as
// findByName does.
FPath* FNFileIterator::getEntry()
{
    if (position_ < 1 || position_ > count_)
        return nullptr;
    // Positions count from 1 and kept_ from 0, so position 1 reads kept_[0].
    const int32_t index = kept_[size_t(position_ - 1)];
    const std::string_view name = listing_->name(index);
    CmStr converted(name.data(), int32_t(name.size()));
    // The whole entry text is either the application's encoding or UTF-8: a name that the
    // encoding cannot hold takes the folder's native text with it.
    const bool application = !folderText_.empty() && nativetext::toApplication(converted);
    const std::string& folder = application ? folderText_ : folderNative_;
    // Assigned only when it differs, which is the case at the first entry and when the encoding
    // switches between two names.
    if (std::strcmp(entry_->folder_.text(), folder.c_str()) != 0)
        entry_->folder_ = folder.c_str();
    entry_->name_ = converted;
    // The flag describes the folder and name just set and must change together with them, or the
    // path would be converted wrongly.
    entry_->textIsUtf8_ = application ? 0 : 1;

    fsmeta::ItemStatus status;
    if (!listing_->status(index, status))
        return nullptr;
    entry_->kind_ = status.kind == fsmeta::ItemKind::folder ? kPathFolder : kPathFile;
    // A bundle is one item to the user: the walkers do not descend into it.
    if (entry_->kind_ == kPathFolder && bundle::hasBundleExtension(entry_->name_.text()))
        entry_->kind_ = kPathPackage;
    entry_->listedSize_ = int32_t(uint32_t(uint64_t(status.size)));
    // Starts from a fresh type, because the object still carries that of the entry before. Only
    // what follows the last dot counts: a.tar.gz gives gz, and a name without a dot keeps the
    // fresh type.
    entry_->fileType_ = FFileType();
    const int32_t dot = entry_->name_.findLastChar('.');
    if (dot >= 0)
        entry_->fileType_.setAltExtension(entry_->name_.text() + dot + 1);
    return entry_;
}

FPath* FNFileIterator::next()
{
    // Fetches first and steps afterwards, so the entry at the current position is not skipped. At
    // the end it answers null, which stops the callers' loops.
    FPath* entry = getEntry();
    ++position_;
    return entry;
}

void registerNativeFileSystemClasses()
{
    registerClass<FNFileSystem>(FFileSystem::classRecord(), &createDefaultInstance<FNFileSystem>);
    registerClass<FNFileIterator>(FFileIterator::classRecord(), &createDefaultInstance<FNFileIterator>);
}

} // namespace lumetra
