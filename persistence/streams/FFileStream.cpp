#include "persistence/streams/FFileStream.h"

#include "foundation/text/ByteCountText.h"

#include "foundation/object/FClass.h"

#include <cerrno>
#include <unistd.h>
#include <cstring>
#include <stdio.h>

namespace lumetra {

FFileStream::~FFileStream()
{
    if (path_)
        path_->release();
    close();
}

bool FFileStream::openNative(const char* nativePath, const char* stdioMode)
{
    if (file_ || !nativePath || !stdioMode)
        return false;
    std::FILE* file = std::fopen(nativePath, stdioMode);
    if (!file) {
        setError(errno ? errno : EIO);
        return false;
    }
    attachFile(file);
    return true;
}

void FFileStream::attachFile(std::FILE* file)
{
    close();
    file_ = file;
    if (file_)
        std::setvbuf(file_, nullptr, _IOFBF, kStdioBufferSize);
    lastAccess_ = -1;
}

bool FFileStream::close()
{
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

int64_t FFileStream::read(void* buffer, int64_t count)
{
    if (!file_ || !buffer || count <= 0)
        return 0;
    if (lastAccess_ == 2)
        ::fseeko(file_, ::ftello(file_), SEEK_SET);
    const size_t n = std::fread(buffer, 1, size_t(count), file_);
    if (std::ferror(file_))
        setError(errno ? errno : EIO);
    lastAccess_ = 1;
    return int64_t(n);
}

int64_t FFileStream::write(const void* buffer, int64_t count)
{
    if (!file_ || !buffer || count <= 0)
        return 0;
    if (lastAccess_ == 1)
        ::fseeko(file_, ::ftello(file_), SEEK_SET);
    const size_t n = std::fwrite(buffer, 1, size_t(count), file_);
    if (std::ferror(file_))
        setError(errno ? errno : EIO);
    lastAccess_ = 2;
    return int64_t(n);
}

int64_t FFileStream::seek(int64_t offset, int32_t mode)
{
    if (!file_)
        return -1;
    lastAccess_ = -1;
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
    return tell();
}

int64_t FFileStream::tell() { return file_ ? int64_t(::ftello(file_)) : -1; }

void FFileStream::rewind()
{
    // Not rewind(3): it would forget a write the buffer could not get out.
    if (file_ && ::fseeko(file_, 0, SEEK_SET) != 0 && std::ferror(file_))
        setError(errno ? errno : EIO);
    lastAccess_ = -1;
}

void FFileStream::flush()
{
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
    const off_t here = ::ftello(file_);
    ::fseeko(file_, 0, SEEK_END);
    const off_t size = ::ftello(file_);
    ::fseeko(file_, here, SEEK_SET);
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
