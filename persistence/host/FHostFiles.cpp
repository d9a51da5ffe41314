/*
 * Gives plug-in components access to streams, paths and the native file system through interface
 * tables, turning each call into a call on the native object and its outcome into a result code. A
 * component's path pointer is first mapped back to its host object, and a pointer that maps to
 * none is refused as an invalid argument. Opening or creating a file wraps the native stream in a
 * host object that owns it; closing goes back through that object, which gives up its stream
 * exactly once. Paths from a URL or a dialog are wrapped likewise, the wrapper holding its own
 * reference. Out pointers for new objects are nulled before anything can fail.
 */
#include "persistence/host/FHostFiles.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/text/CmStr.h"
#include "foundation/text/HexDigits.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FUrl.h"
#include "persistence/streams/FStream.h"

namespace lumetra {

namespace {

// Copies a text into a component's buffer of kHostTextCapacity bytes; a text that does
// not fit leaves the empty text and answers 1.
int32_t copyOut(char* buffer, const char* text)
{
    if (!buffer)
        return kCmResultInvalidArgument;
    const size_t length = text ? std::strlen(text) : 0;
    // The terminator counts: 1023 characters need 1024 bytes and still fit, 1024 characters do
    // not.
    if (length + 1 > size_t(kHostTextCapacity)) {
        buffer[0] = 0;
        return kCmResultFalse;
    }
    std::memcpy(buffer, text ? text : "", length + 1);
    return kCmResultOk;
}

// Any number other than 1 or 2 counts as a file.
int16_t pathKind(int32_t kind) { return kind == 2 ? kPathLink : kind == 1 ? kPathFolder : kPathFile; }

// A fixed field of a file-type record: at most size - 1 characters, the rest zero.
void fillField(char* field, size_t size, const char* text)
{
    // Clearing first ends the text with a zero and leaves no stale bytes behind it. An extension
    // field of 8 bytes takes at most 7 characters.
    std::memset(field, 0, size);
    if (text)
        std::memcpy(field, text, strnlen(text, size - 1));
}

// A field read back without relying on a terminator inside it.
CmStr fieldText(const char* field, size_t size) { return CmStr(field, int32_t(strnlen(field, size))); }

// The file type of a record: its type code, extension and description.
FFileType fileTypeOf(const FHostFileTypeRecord& record)
{
    FFileType type(record.macType);
    // The component fills the record, so an extension may use all 8 bytes without a zero; the
    // bounded read stops there instead of running on into the description.
    type.setExtension(fieldText(record.extension, sizeof record.extension).text());
    type.setDescription(fieldText(record.description, sizeof record.description).text());
    return type;
}

// The path of a URL: what follows the scheme and the authority, its %XX escapes
// decoded. Text without a scheme is taken as a path as it is.
std::string urlPathText(const char* url)
{
    const CmStr full = FUrl(url).fullPath();
    const std::string text(full.text());
    const size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return text;
    const size_t pathStart = text.find('/', scheme + 3);
    if (pathStart == std::string::npos)
        return "/";
    std::string path;
    for (size_t i = pathStart; i < text.size(); ++i) {
        // Both digits must lie inside the text. An escape cut short at the end, such as "%4", or
        // one with other characters fails the test below and is kept literally.
        const int32_t high = i + 2 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int32_t low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (text[i] == '%' && high >= 0 && low >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. Skipping two here and one in the loop
            // header passes the whole escape, so a decoded percent sign is not decoded again.
            path += char(high * 16 + low);
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

// The path is borrowed: no reference is added, so it is good only while the component's path
// object lives.
FNPath* nativePathOf(FPathInterface* face)
{
    FHostPath* host = FHostPath::fromInterface(face);
    return host ? host->getPath() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- FHostStream

FHostStream::FHostStream(FStream* stream, bool openedForComponent)
    : stream_(stream), openedForComponent_(openedForComponent)
{
}

FHostStream::~FHostStream() { closeOpenedStream(); }

bool FHostStream::closeOpenedStream()
{
    if (!openedForComponent_ || !stream_)
        return false;
    // The member is cleared before the stream is closed, so a later call, the destructor's
    // included, finds null and cannot close it twice. Reads, writes, seeks and tells then answer
    // kCmResultFalse.
    FStream* stream = stream_;
    stream_ = nullptr;
    FNFileSystem::getNativeFileSystem().closeFile(stream);
    return true;
}

int32_t FHostStream::read(void* buffer, int32_t count, int32_t* outCount)
{
    if (!stream_)
        return kCmResultFalse;
    if (count < 0 || (!buffer && count > 0))
        return kCmResultInvalidArgument;
    // A count of zero never reaches the stream and succeeds with 0 bytes. A short or failed read
    // still answers kCmResultOk, so the caller must look at outCount to notice the end of the
    // data.
    const int64_t done = count > 0 ? stream_->read(buffer, count) : 0;
    if (outCount)
        *outCount = int32_t(done > 0 ? done : 0);
    return kCmResultOk;
}

int32_t FHostStream::write(const void* buffer, int32_t count, int32_t* outCount)
{
    if (!stream_)
        return kCmResultFalse;
    if (count < 0 || (!buffer && count > 0))
        return kCmResultInvalidArgument;
    const int64_t done = count > 0 ? stream_->write(buffer, count) : 0;
    if (outCount)
        *outCount = int32_t(done > 0 ? done : 0);
    // Unlike a read, a partial write is a failure: 6 of 10 bytes written answers kCmResultFalse
    // with 6 in outCount.
    return done == count ? kCmResultOk : kCmResultFalse;
}

int32_t FHostStream::seek(int64_t position, int32_t mode, int64_t* outPosition)
{
    if (!stream_)
        return kCmResultFalse;
    if (mode < 0 || mode > 2)
        mode = 0;
    // The whole 64-bit position: files pass 4 GiB.
    const int64_t reached = stream_->seek(position, mode);
    // Stored on failure too, so the caller may find a negative position here.
    if (outPosition)
        *outPosition = reached;
    return reached >= 0 ? kCmResultOk : kCmResultFalse;
}

int32_t FHostStream::tell(int64_t* outPosition)
{
    if (!stream_ || !outPosition)
        return kCmResultFalse;
    *outPosition = stream_->tell();
    return kCmResultOk;
}

// ---------------------------------------------------------------- FHostPath

FHostPath::FHostPath(FNPath* path) : path_(path)
{
    // Either way the object ends up with one reference to give back in its destructor, and path_
    // is never null, which is why the methods below use it unchecked.
    if (path_)
        path_->retain();
    else
        path_ = new FNPath(kPathFile);
}

FHostPath::~FHostPath() { path_->release(); }

int32_t FHostPath::getFullPath(char* buffer)
{
    CmStr full;
    path_->getFullPath(full);
    return copyOut(buffer, full.text());
}

// Overwrites the FNPath in place, kind included, instead of pointing to a new one. Whoever else
// holds the same FNPath sees the change; the other modifying methods act on the shared object too.
int32_t FHostPath::setFullPath(const char* nativePath, int32_t kind)
{
    if (!nativePath)
        return kCmResultInvalidArgument;
    *path_ = FNPath(nativePath, pathKind(kind));
    return kCmResultOk;
}

int32_t FHostPath::setName(const char* name)
{
    if (!name)
        return kCmResultInvalidArgument;
    path_->setName(name);
    return kCmResultOk;
}

int32_t FHostPath::getName(char* buffer) { return copyOut(buffer, path_->getName()); }

int32_t FHostPath::getFolder(char* buffer)
{
    CmStr folder;
    path_->copyFolder(folder);
    return copyOut(buffer, folder.text());
}

// A package also answers kCmResultOk, so a caller should preset outKind to a value that it can
// recognise afterwards.
int32_t FHostPath::getKind(int32_t* outKind)
{
    if (!outKind)
        return kCmResultInvalidArgument;
    switch (path_->getKind()) {
    case kPathFile: *outKind = 0; break;
    case kPathFolder: *outKind = 1; break;
    case kPathLink: *outKind = 2; break;
    default: break; // a package: left as it was
    }
    return kCmResultOk;
}

int32_t FHostPath::descend(const char* name, int32_t kind)
{
    if (!name)
        return kCmResultInvalidArgument;
    path_->descend(name, pathKind(kind));
    return kCmResultOk;
}

int32_t FHostPath::ascend()
{
    path_->ascend();
    return kCmResultOk;
}

int32_t FHostPath::getFileType(FHostFileTypeRecord* record)
{
    if (!record)
        return kCmResultInvalidArgument;
    const FFileType& type = path_->getFileType();
    record->macType = type.getMacType();
    fillField(record->extension, sizeof record->extension, type.getExtension());
    fillField(record->description, sizeof record->description, type.getDescription());
    return kCmResultOk;
}

int32_t FHostPath::setFileType(const FHostFileTypeRecord* record)
{
    if (!record)
        return kCmResultInvalidArgument;
    path_->setFileType(fileTypeOf(*record));
    return kCmResultOk;
}

// ---------------------------------------------------------------- FHostFileSystem

FHostFileSystem& FHostFileSystem::instance()
{
    // Built on the first call, once even when several threads arrive together, and usable until
    // the process ends.
    static auto* service = new FHostFileSystem; // never destroyed
    return *service;
}

int32_t FHostFileSystem::open(FPathInterface* path, int32_t mode, FStreamInterface** outStream, bool create)
{
    if (outStream)
        *outStream = nullptr;
    FNPath* native = nativePathOf(path);
    if (!native || !outStream)
        return kCmResultInvalidArgument;
    FNFileSystem& fs = FNFileSystem::getNativeFileSystem();
    // Only the low four bits of mode are passed on: 0x12 arrives as 2.
    FStream* stream = create ? fs.createFile(native, mode & 15) : fs.openFile(native, mode & 15);
    if (!stream)
        return kCmResultFalse;
    // The flag makes the wrapper the stream's owner. A failed allocation gives null instead of
    // throwing, so the native stream can still be closed below and does not leak.
    auto* host = new (std::nothrow) FHostStream(stream, true);
    if (!host) {
        fs.closeFile(stream);
        return kCmResultFalse;
    }
    *outStream = host->getInterface();
    return kCmResultOk;
}

int32_t FHostFileSystem::createFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream)
{
    return open(path, mode, outStream, true);
}

int32_t FHostFileSystem::openFile(FPathInterface* path, int32_t mode, FStreamInterface** outStream)
{
    return open(path, mode, outStream, false);
}

int32_t FHostFileSystem::closeFile(FStreamInterface* stream)
{
    FHostStream* host = FHostStream::fromInterface(stream);
    if (!host)
        return kCmResultInvalidArgument;
    // Only what this interface opened: a stream the host lent stays the host's.
    if (!host->closeOpenedStream())
        return kCmResultFalse;
    // Given back only after a successful close: a repeated close answers kCmResultFalse and takes
    // no second reference. This may be the last reference, so neither stream nor host may be
    // touched afterwards.
    stream->release();
    return kCmResultOk;
}

int32_t FHostFileSystem::removeFile(FPathInterface* path)
{
    FNPath* native = nativePathOf(path);
    if (!native)
        return kCmResultInvalidArgument;
    return FNFileSystem::getNativeFileSystem().removeFile(native) ? kCmResultOk : kCmResultFalse;
}

// The result tells only whether the arguments were valid; a file that does not exist answers
// kCmResultOk with the flag 0.
int32_t FHostFileSystem::exists(FPathInterface* path, uint8_t* outFlag)
{
    FNPath* native = nativePathOf(path);
    if (!native || !outFlag)
        return kCmResultInvalidArgument;
    *outFlag = FNFileSystem::getNativeFileSystem().exists(native) ? 1 : 0;
    return kCmResultOk;
}

int32_t FHostFileSystem::renameFile(FPathInterface* path, const char* newName)
{
    FNPath* native = nativePathOf(path);
    if (!native || !newName)
        return kCmResultInvalidArgument;
    return FNFileSystem::getNativeFileSystem().renameFile(native, newName) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostFileSystem::moveFile(FPathInterface* source, FPathInterface* target, bool updateSource)
{
    FNPath* from = nativePathOf(source);
    FNPath* to = nativePathOf(target);
    if (!from || !to)
        return kCmResultInvalidArgument;
    return FNFileSystem::getNativeFileSystem().moveFile(from, to, updateSource) ? kCmResultOk : kCmResultFalse;
}

int32_t FHostFileSystem::makeValidName(char* buffer)
{
    if (!buffer)
        return kCmResultInvalidArgument;
    // The buffer holds kHostTextCapacity bytes: nothing beyond them is read or written.
    const size_t given = strnlen(buffer, size_t(kHostTextCapacity));
    const bool terminated = given < size_t(kHostTextCapacity);
    // Without a zero in the buffer the first 1023 characters are taken as the name, leaving room
    // for a terminator.
    CmStr name(buffer, int32_t(terminated ? given : size_t(kHostTextCapacity) - 1));
    // The call stands first so that it runs for an unterminated buffer too. Such a buffer always
    // counts as changed, because its shortened, terminated name has to be written back.
    bool changed = FNFileSystem::getNativeFileSystem().makeValidName(name) || !terminated;
    // Checked after the correction, since that may have changed the length.
    if (name.length() >= kHostTextCapacity) {
        name = CmStr(name.text(), kHostTextCapacity - 1);
        changed = true;
    }
    if (!changed)
        return kCmResultFalse;
    // The length is at most 1023 here, so with the zero no more than 1024 bytes are written.
    std::memcpy(buffer, name.text(), size_t(name.length()) + 1);
    return kCmResultOk;
}

int32_t FHostFileSystem::pathFromUrl(const char* url, FPathInterface** outPath)
{
    if (outPath)
        *outPath = nullptr;
    if (!url || !outPath)
        return kCmResultInvalidArgument;
    // A decoded zero would end the path early and name another file than the URL does.
    const std::string text = urlPathText(url);
    if (text.find('\0') != std::string::npos)
        return kCmResultFalse;
    auto* path = new FNPath(text.c_str(), kPathFile);
    auto* host = new (std::nothrow) FHostPath(path);
    // The wrapper has retained the path, so the reference from its creation is given back here. If
    // the wrapper could not be allocated, this release frees the path.
    path->release();
    if (!host)
        return kCmResultFalse;
    *outPath = host->getInterface();
    return kCmResultOk;
}

int32_t FHostFileSystem::chooseFile(bool save, const char* prompt, const FHostFileTypeRecord* type,
                                    FPathInterface** outPath)
{
    if (outPath)
        *outPath = nullptr;
    // A file type is required for opening and saving alike, while a missing prompt becomes an
    // empty title.
    if (!outPath || !type)
        return kCmResultInvalidArgument;
    FNFileSystem& native = FNFileSystem::getNativeFileSystem();
    const FFileType fileType = fileTypeOf(*type);
    const char* title = prompt ? prompt : "";
    FPath* chosen = save ? native.chooseSaveFileOfType(title, fileType, nullptr, nullptr, 0, 0)
                         : native.chooseFileOfType(title, fileType, nullptr, nullptr, 0);
    if (!chosen)
        return kCmResultFalse; // cancelled
    // The native file system's dialogs answer native paths.
    auto* host = new (std::nothrow) FHostPath(static_cast<FNPath*>(chosen));
    // The dialog's reference is dropped whether or not the wrapper was made; a wrapper holds its
    // own by now.
    chosen->release();
    if (!host)
        return kCmResultFalse;
    *outPath = host->getInterface();
    return kCmResultOk;
}

} // namespace lumetra
