/*
 * Wraps one stdio FILE as a stream, remembering the place, the kind of the last access and any
 * seek not yet carried out, so that it avoids system calls and lost buffers. Bytes take one of two
 * ways out: through the stdio buffer, or, once write-behind is set, through two memory pieces that
 * a thread writes directly to the descriptor. The methods that need the real file first call
 * drain() to bring the pieces home, and most then call settle() to carry out a delayed seek.
 * Errors from either way end in setError, which keeps the first. Buffer size and write-behind can
 * only be set between attaching a file and its first read or write.
 */
#include "persistence/streams/FFileStream.h"

#include "foundation/text/ByteCountText.h"

#include "foundation/object/FClass.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstring>
#include <stdio.h>

namespace lumetra {

// Two pieces of equal size trade places: the caller fills one while the thread writes the other.
// The caller alone touches filling, filled and fillingAt, so these need no lock; the job fields
// and flags are shared and are changed under it.
struct FFileStream::WriteBehind {
    explicit WriteBehind(size_t bytes)
        : size(bytes), filling(std::make_unique_for_overwrite<char[]>(bytes)),
          writing(std::make_unique_for_overwrite<char[]>(bytes))
    {
    }
    ~WriteBehind() { stop(); }

    const size_t size;
    std::unique_ptr<char[]> filling; // the caller's
    std::unique_ptr<char[]> writing; // the thread's while busy
    size_t filled = 0;
    int64_t fillingAt = -1; // the file offset of filling[0]; -1: the pieces are not in use
    int fd = -1;

    // Under the lock: the thread's job and what it found.
    std::mutex lock;
    // Serves both directions, the thread waiting for work and the caller waiting for idle, hence
    // notify_all throughout.
    std::condition_variable changed;
    bool busy = false;
    bool kick = false; // start the disk's writing after the job
    bool quit = false;
    size_t jobBytes = 0;
    int64_t jobAt = 0;
    int error = 0;
    std::thread thread;

    void run()
    {
        std::unique_lock<std::mutex> held(lock);
        for (;;) {
            // The flags are tested before sleeping, so a job or kick set before the thread got
            // here is not missed.
            changed.wait(held, [this] { return busy || kick || quit; });
            if (busy) {
                const char* from = writing.get();
                const size_t bytes = jobBytes;
                const int64_t at = jobAt;
                // The lock is dropped for the slow write, so the caller can go on filling and can
                // set kick meanwhile. The piece itself stays untouched because handOver waits for
                // busy to clear before it swaps.
                held.unlock();
                const int failed = writeAll(from, bytes, at);
                held.lock();
                // A later failure does not replace one that the caller has yet to collect.
                if (failed && !error)
                    error = failed;
                busy = false;
                changed.notify_all();
                // Goes round again instead of falling through, so work comes before leaving: with
                // busy, kick and quit all set, the job is written, then the disk's writing
                // started, and only then does the thread return.
                continue;
            }
            if (kick) {
                // Cleared before the lock is released, so a kick that arrives during the call
                // below causes another round.
                kick = false;
                held.unlock();
#ifdef SYNC_FILE_RANGE_WRITE
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
                held.lock();
                continue;
            }
            return; // quit, nothing left
        }
    }
    // Answers 0 or an errno value. pwrite may take less than asked: of 16384 bytes at offset 0 it
    // may put 10000, and the next round writes 6384 at 10000. It takes its offset as an argument
    // and leaves the descriptor's own place alone, so stdio's idea of it stays valid.
    int writeAll(const char* from, size_t bytes, int64_t at) const
    {
        while (bytes > 0) {
            const ssize_t put = ::pwrite(fd, from, bytes, off_t(at));
            if (put < 0 && errno == EINTR)
                continue;
            // A write that puts nothing without an error counts as EIO; otherwise the loop could
            // go on for ever.
            if (put <= 0)
                return put < 0 && errno ? errno : EIO;
            from += put;
            bytes -= size_t(put);
            at += put;
        }
        return 0;
    }
    // Waits until the thread has written its job; its error, taken.
    int waitIdle()
    {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return !busy; });
        const int found = error;
        // Taking the error means each failure is reported to one waiter only, which has to pass it
        // to setError.
        error = 0;
        return found;
    }
    void stop()
    {
        // Covers both a thread never started, as when no piece was handed over, and one already
        // joined, so close() and then the destructor may both call this.
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> held(lock);
            quit = true;
        }
        changed.notify_all();
        thread.join();
    }
};

FFileStream::FFileStream(int32_t openMode) : openMode_(openMode) {}

FFileStream::FFileStream(const FFileStream& other) : FStream(other), openMode_(other.openMode_) {}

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
    // The plus may stand anywhere and a 'b' is ignored: "wb+" and "w+b" both give O_RDWR with
    // O_CREAT and O_TRUNC.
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
    // From here a successful fdopen owns the descriptor and fclose will close it; on failure
    // nobody does, so it is closed by hand after the error has been read from errno.
    std::FILE* file = error ? nullptr : ::fdopen(fd, stdioMode);
    if (!file) {
        setError(error ? error : errno ? errno : EIO);
        ::close(fd);
        return false;
    }
    adopt(file, (flags & O_APPEND) != 0);
    return true;
}

void FFileStream::attachFile(std::FILE* file)
{
    // When the flags cannot be read the file is treated as appending, the cautious choice: its
    // place is then asked of stdio each time and write-behind is refused.
    const int flags = file ? ::fcntl(fileno(file), F_GETFL) : 0;
    adopt(file, flags < 0 || (flags & O_APPEND) != 0);
}

void FFileStream::adopt(std::FILE* file, bool appending)
{
    // The old file must be closed before the buffer is given to the new one, since its fclose may
    // still write out bytes held there.
    close();
    appending_ = appending;
    pendingEnd_ = -1;
    position_ = -1;
    touched_ = false;
    file_ = file;
    if (file_) {
        if (!buffer_)
            buffer_ = std::make_unique_for_overwrite<char[]>(bufferSize_); // stdio fills it
        std::setvbuf(file_, buffer_.get(), _IOFBF, bufferSize_);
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
    // The new buffer is installed before the old one is freed by the move below; if setvbuf
    // refuses, the file goes on with the old one.
    auto buffer = std::make_unique_for_overwrite<char[]>(bytes);
    if (std::setvbuf(file_, buffer.get(), _IOFBF, bytes) != 0)
        return false;
    buffer_ = std::move(buffer);
    bufferSize_ = bytes;
    return true;
}

void FFileStream::startWriteback()
{
    // With pieces in use the thread does it, so the caller does not wait. If the thread has not
    // started yet, the flag stays set and is seen after its first job.
    if (behind_ && behind_->fillingAt >= 0) {
        {
            std::lock_guard<std::mutex> held(behind_->lock);
            behind_->kick = true;
        }
        behind_->changed.notify_all();
        return;
    }
#ifdef SYNC_FILE_RANGE_WRITE
    if (file_)
        ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool FFileStream::setWriteBehind(size_t bytes)
{
    // Appending files are refused because the pieces are written at fixed offsets, while an
    // appending file's writes go to wherever its end is.
    if (!file_ || touched_ || appending_)
        return false;
    behind_ = std::make_unique<WriteBehind>(std::max(bytes, kStdioBufferSize));
    return true;
}

void FFileStream::handOver()
{
    WriteBehind& b = *behind_;
    // The wait keeps one job in flight at most and makes the other piece free to swap. This is
    // where a caller faster than the disk is held back.
    if (const int failed = b.waitIdle())
        setError(failed);
    // Started with the first piece, so a stream that never writes one has no thread.
    if (!b.thread.joinable())
        b.thread = std::thread([&b] { b.run(); });
    {
        std::lock_guard<std::mutex> held(b.lock);
        std::swap(b.filling, b.writing);
        b.jobBytes = b.filled;
        b.jobAt = b.fillingAt;
        b.busy = true;
    }
    b.changed.notify_all();
    b.fillingAt += int64_t(b.filled);
    b.filled = 0;
}

// Example with pieces of 16384 bytes and 20000 written from offset 0: one full piece has gone,
// fillingAt is 16384 and filled 3616. The rest is handed over, fillingAt becomes 20000, and stdio
// is moved there.
bool FFileStream::drain()
{
    if (!behind_ || behind_->fillingAt < 0)
        return true;
    WriteBehind& b = *behind_;
    if (b.filled > 0)
        handOver();
    const int failed = b.waitIdle();
    if (failed)
        setError(failed);
    const int64_t end = b.fillingAt;
    // Marks the pieces as out of use; the next gathered write takes its starting offset afresh.
    b.fillingAt = -1;
    // The file's own place never moved with the pieces' writes.
    lastAccess_ = -1;
    if (::fseeko(file_, off_t(end), SEEK_SET) == 0)
        position_ = end;
    else
        position_ = -1;
    return failed == 0;
}

bool FFileStream::close()
{
    pendingEnd_ = -1;
    const bool drained = drain();
    // The thread writes through the file's descriptor, so it has to be gone before fclose.
    // Dropping the object also means that write-behind must be asked for again with each file.
    if (behind_)
        behind_->stop();
    behind_.reset();
    position_ = -1;
    if (!file_)
        return drained;
    // fclose comes first in the condition so that it runs even after a failed drain. It ends the
    // FILE whether or not it succeeds, so file_ is cleared either way.
    const bool ok = std::fclose(file_) == 0 && drained;
    if (!ok)
        setError(errno ? errno : EIO);
    file_ = nullptr;
    return ok;
}

bool FFileStream::sync()
{
    if (!file_)
        return false;
    if (!drain())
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
    // Retained before the old one is released, so setting the object already held cannot drop its
    // last reference.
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
    // The stdio error flag stays up once raised, so after a failure the place is unknown and
    // tell() asks for it again.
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
    drain();
    settle();
    // Seeking to the place the file already has changes nothing but is the positioning call stdio
    // requires between a write and a read.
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
    // After a read, or with a delayed seek, this write goes through stdio, which repositions
    // first; the next one can gather again.
    if (behind_ && pendingEnd_ < 0 && lastAccess_ != 1) {
        WriteBehind& b = *behind_;
        if (b.fillingAt < 0) {
            // The pieces begin where the file stands, after what stdio still holds.
            const int64_t at = tell();
            if (std::fflush(file_) == 0 && at >= 0) {
                b.fillingAt = at;
                b.fd = fileno(file_);
            } else if (std::ferror(file_)) {
                setError(errno ? errno : EIO);
            }
        }
        if (b.fillingAt >= 0) {
            touched_ = true;
            const auto* from = static_cast<const char*>(buffer);
            for (int64_t left = count; left > 0;) {
                // A piece is handed over as soon as it is full, so there is room here in every
                // round and n is at least 1.
                const size_t n = std::min(size_t(left), b.size - b.filled);
                std::memcpy(b.filling.get() + b.filled, from, n);
                b.filled += n;
                from += n;
                left -= int64_t(n);
                if (b.filled == b.size)
                    handOver();
            }
            position_ = b.fillingAt + int64_t(b.filled);
            lastAccess_ = 2;
            return count;
        }
    }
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
    drain();
    // Not after a write, whose bytes may still wait in the buffer: the file's size then
    // lacks them.
    if (mode == kSeekFromEnd && lastAccess_ != 2) {
        // Only the target is noted, and the stdio buffer survives. In a file of 1000 bytes, offset
        // -100 notes 900; a seek from the start afterwards simply drops it. A target before the
        // file's start falls through to fseeko, which refuses it.
        struct stat status {};
        if (::fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode) &&
            int64_t(status.st_size) + offset >= 0) {
            pendingEnd_ = int64_t(status.st_size) + offset;
            lastAccess_ = -1;
            return pendingEnd_;
        }
    }
    if (mode == kSeekFromCurrent && pendingEnd_ >= 0) {
        // The file has not moved yet, so a relative seek counts from the noted place: 900 noted
        // and an offset of 50 become 950 from the start.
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
    // Only an offset from the start gives the new place outright; for the others tell() asks
    // stdio.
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
    // An appending file is asked each time, since a write may have moved it to an end that this
    // stream did not know.
    if (position_ < 0 || appending_)
        position_ = int64_t(::ftello(file_));
    return position_;
}

void FFileStream::rewind()
{
    // Not rewind(3): it would forget a write the buffer could not get out.
    if (file_)
        drain();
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
    if (file_)
        drain();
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
        // With "ab\r\ncd" the first call stops at the CR and answers 2; the next passes over the
        // LF and reads "cd".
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
    drain();
    settle();
    // Taken after drain and settle, so it is the stream's real place to return to. Seeking to the
    // end also writes out buffered bytes, so the size includes them.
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
