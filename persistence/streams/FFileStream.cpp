#include "persistence/streams/FFileStream.h"

#include "foundation/text/ByteCountText.h"

#include "foundation/object/FClass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdio.h>

namespace lumetra {

FFileStream::~FFileStream()
{
    if (path_)
        path_->release();
    close();
}

namespace {

// The open(2) flags of a stdio mode; -1 for a mode stdio does not know.
int openFlagsOf(const char* mode)
{
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': return plus ? O_RDWR : O_RDONLY;
    case 'w': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

} // namespace

bool FFileStream::openNative(const char* nativePath, const char* stdioMode)
{
    if (file_ || !nativePath || !stdioMode)
        return false;
    const int flags = openFlagsOf(stdioMode);
    if (flags < 0) {
        setError(EINVAL);
        return false;
    }
    // Only a file is opened: the open of a pipe waits for its other end, and a device or a
    // socket never ends. Non-blocking until the descriptor shows what it is.
    const int fd = ::open(nativePath, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        setError(errno ? errno : EIO);
        return false;
    }
    struct stat status;
    int error = 0;
    if (::fstat(fd, &status) != 0)
        error = errno ? errno : EIO;
    else if (!S_ISREG(status.st_mode))
        error = S_ISDIR(status.st_mode) ? EISDIR : ENXIO;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno ? errno : EIO;
    std::FILE* file = error ? nullptr : ::fdopen(fd, stdioMode);
    if (!file) {
        setError(error ? error : errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    attachFile(file);
    return true;
}

void FFileStream::attachFile(std::FILE* file)
{
    close();
    pendingEnd_ = -1;
    position_ = -1;
    touched_ = false;
    file_ = file;
    if (file_) {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize_); // stdio fills it
        std::setvbuf(file_, buffer_.get(), _IOFBF, bufferSize_);
        const int flags = ::fcntl(fileno(file_), F_GETFL);
        appending_ = flags < 0 || (flags & O_APPEND) != 0;
    }
    lastAccess_ = -1;
}

bool FFileStream::setBufferSize(size_t bytes)
{
    if (!file_ || touched_)
        return false;
    bytes = std::max(bytes, kStdioBufferSize);
    if (bytes == bufferSize_)
        return true;
    auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
    if (std::setvbuf(file_, buffer.get(), _IOFBF, bytes) != 0)
        return false;
    buffer_ = std::move(buffer);
    bufferSize_ = bytes;
    return true;
}

void FFileStream::startWriteback()
{
#ifdef SYNC_FILE_RANGE_WRITE
    if (file_)
        ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool FFileStream::close()
{
    pendingEnd_ = -1;
    position_ = -1;
    if (!file_)
        return true;
    const bool ok = std::fclose(file_) == 0;
    if (!ok)
        setError(errno ? errno : EIO);
    file_ = nullptr;
    return ok;
}

bool FFileStream::sync()
{
    if (!file_)
        return false;
    settle();
    if (std::fflush(file_) != 0 || ::fsync(fileno(file_)) != 0) {
        setError(errno ? errno : EIO);
        return false;
    }
    return true;
}

void FFileStream::setPath(CmObject* path)
{
    if (path)
        path->retain();
    if (path_)
        path_->release();
    path_ = path;
}

void FFileStream::setError(int32_t code)
{
    if (code != 0 && error_ == 0)
        error_ = code;
}

void FFileStream::settle()
{
    if (pendingEnd_ < 0 || !file_)
        return;
    const off_t at = off_t(pendingEnd_);
    pendingEnd_ = -1;
    lastAccess_ = -1;
    if (::fseeko(file_, at, SEEK_SET) == 0) {
        position_ = int64_t(at);
        return;
    }
    position_ = -1;
    if (std::ferror(file_))
        setError(errno ? errno : EIO);
}

void FFileStream::advance(size_t count)
{
    touched_ = true;
    if (std::ferror(file_)) {
        setError(errno ? errno : EIO);
        position_ = -1;
    } else if (position_ >= 0 && !appending_) {
        position_ += int64_t(count);
    } else {
        position_ = -1;
    }
}

int64_t FFileStream::read(void* buffer, int64_t count)
{
    if (!file_ || !buffer || count <= 0)
        return 0;
    settle();
    if (lastAccess_ == 2)
        ::fseeko(file_, ::ftello(file_), SEEK_SET);
    const size_t n = std::fread(buffer, 1, size_t(count), file_);
    advance(n);
    lastAccess_ = 1;
    return int64_t(n);
}

int64_t FFileStream::write(const void* buffer, int64_t count)
{
    if (!file_ || !buffer || count <= 0)
        return 0;
    settle();
    if (lastAccess_ == 1)
        ::fseeko(file_, ::ftello(file_), SEEK_SET);
    const size_t n = std::fwrite(buffer, 1, size_t(count), file_);
    advance(n);
    lastAccess_ = 2;
    return int64_t(n);
}

int64_t FFileStream::seek(int64_t offset, int32_t mode)
{
    if (!file_)
        return -1;
    // Not after a write, whose bytes may still wait in the buffer: the file's size then
    // lacks them.
    if (mode == kSeekFromEnd && lastAccess_ != 2) {
        struct stat status {};
        if (::fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) &&
            int64_t(status.st_size) + offset >= 0) {
            pendingEnd_ = int64_t(status.st_size) + offset;
            lastAccess_ = -1;
            return pendingEnd_;
        }
    }
    if (mode == kSeekFromCurrent && pendingEnd_ >= 0) {
        offset += pendingEnd_;
        mode = kSeekFromStart;
    }
    pendingEnd_ = -1;
    lastAccess_ = -1;
    position_ = -1;
    int whence;
    switch (mode) {
    case kSeekFromStart: whence = SEEK_SET; break;
    case kSeekFromCurrent: whence = SEEK_CUR; break;
    case kSeekFromEnd: whence = SEEK_END; break;
    default: return -1;
    }
    if (::fseeko(file_, off_t(offset), whence) != 0) {
        // A seek writes out the buffer first: bytes the file refuses then are a failed write.
        if (std::ferror(file_))
            setError(errno ? errno : EIO);
        return -1;
    }
    if (whence == SEEK_SET)
        position_ = offset;
    return tell();
}

int64_t FFileStream::tell()
{
    if (!file_)
        return -1;
    if (pendingEnd_ >= 0)
        return pendingEnd_;
    if (position_ < 0 || appending_)
        position_ = int64_t(::ftello(file_));
    return position_;
}

void FFileStream::rewind()
{
    // Not rewind(3): it would forget a write the buffer could not get out.
    pendingEnd_ = -1;
    position_ = -1;
    if (file_ && ::fseeko(file_, 0, SEEK_SET) == 0)
        position_ = 0;
    else if (file_ && std::ferror(file_))
        setError(errno ? errno : EIO);
    lastAccess_ = -1;
}

void FFileStream::flush()
{
    settle();
    if (file_ && std::fflush(file_) != 0)
        setError(errno ? errno : EIO);
    lastAccess_ = -1;
}

int32_t FFileStream::readLine(char* buffer, int32_t max)
{
    if (!buffer || max < 1)
        return 0;
    int32_t stored = 0;
    char c;
    while (stored < max && read(&c, 1) == 1) {
        if (c == '\r' || c == '\n' || c == 0) {
            if (stored == 0)
                continue; // empty lines are passed over
            break;
        }
        buffer[stored++] = c;
    }
    if (stored == max)
        --stored;
    buffer[stored] = 0;
    return stored;
}

int64_t FFileStream::writeString(const char* text, bool)
{
    return text ? write(text, int64_t(std::strlen(text))) : 0;
}

int64_t FFileStream::getSize()
{
    if (!file_)
        return 0;
    settle();
    const off_t here = ::ftello(file_);
    ::fseeko(file_, 0, SEEK_END);
    const off_t size = ::ftello(file_);
    position_ = ::fseeko(file_, here, SEEK_SET) == 0 ? int64_t(here) : -1;
    lastAccess_ = -1;
    return int64_t(size);
}

void formatFileSize(double bytes, char* text, size_t size)
{
    formatByteCount(text, size, bytes);
}

void registerFileStreamClasses()
{
    registerClass<FFileStream>(FStream::classRecord(), &createDefaultInstance<FFileStream>);
}

} // namespace lumetra
