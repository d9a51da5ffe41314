/*
 * Gives each opened file a small reference, an index into a fixed table of descriptors, and
 * carries out whole transfers at explicit positions. open fills the lowest free entry, read, write
 * and close look the descriptor up again, and the destructor closes what is left. Failures come
 * back as errno values. The table has no lock, so calls must not overlap.
 */
#include "engine/streaming/DiskIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

PosixDiskIo::PosixDiskIo()
{
    for (int& fd : fds_)
        fd = -1;
}

PosixDiskIo::~PosixDiskIo()
{
    for (int& fd : fds_)
        if (fd >= 0)
            ::close(fd);
}

int32_t PosixDiskIo::open(const char* path, int32_t* error)
{
    *error = 0;
    if (!path || !path[0]) {
        *error = ENOENT;
        return 0;
    }
    // The terminating zero counts: a path of 4095 bytes passes, one of 4096 is refused.
    if (strnlen(path, kMaxPath) >= size_t(kMaxPath)) {
        *error = ENAMETOOLONG;
        return 0;
    }
    // Starts at 1 because 0 means no file. A closed reference is handed out again by a later open.
    int32_t slot = 1;
    while (slot <= kHandles && fds_[slot] >= 0)
        ++slot;
    if (slot > kHandles) {
        *error = EMFILE;
        return 0;
    }
    int fd = ::open(path, O_RDWR | O_CLOEXEC);
    // A file opened this way can be read, but writes to it fail.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno ? errno : EIO;
        return 0;
    }
    fds_[slot] = fd;
    return slot;
}

int32_t PosixDiskIo::read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred)
{
    *transferred = 0;
    const int fd = descriptor(ref);
    if (fd < 0)
        return EBADF;
    auto* bytes = static_cast<uint8_t*>(data);
    while (*transferred < count) {
        // Continues after a short read: with 60 of 100 bytes in, it asks for 40 at position + 60.
        const ssize_t got = ::pread(fd, bytes + *transferred, size_t(count - *transferred), off_t(position + *transferred));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno ? errno : EIO;
        }
        if (got == 0)
            break; // the end of the file
        *transferred += int32_t(got);
    }
    return 0;
}

int32_t PosixDiskIo::write(int32_t ref, int64_t position, const void* data, int32_t count)
{
    const int fd = descriptor(ref);
    if (fd < 0)
        return EBADF;
    const auto* bytes = static_cast<const uint8_t*>(data);
    int32_t done = 0;
    while (done < count) {
        const ssize_t put = ::pwrite(fd, bytes + done, size_t(count - done), off_t(position + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno ? errno : EIO;
        }
        // Without this, a write that makes no progress would loop for ever.
        if (put == 0)
            return EIO;
        done += int32_t(put);
    }
    return 0;
}

int32_t PosixDiskIo::close(int32_t ref)
{
    const int fd = descriptor(ref);
    if (fd < 0)
        return EBADF;
    // The entry is freed even when the close fails, so a reference is never closed twice.
    fds_[ref] = -1;
    return ::close(fd) == 0 ? 0 : (errno ? errno : EIO);
}

int32_t PosixDiskIo::openCount() const
{
    int32_t n = 0;
    for (int32_t i = 1; i <= kHandles; ++i)
        n += fds_[i] >= 0;
    return n;
}

int PosixDiskIo::descriptor(int32_t ref) const { return ref >= 1 && ref <= kHandles ? fds_[ref] : -1; }

DiskIo& engineDiskIo()
{
    // Never deleted, so it stays usable while static objects are destroyed.
    static PosixDiskIo* io = new PosixDiskIo;
    return *io;
}

} // namespace lumetra
