#pragma once
// FFileStream: a stream over a file through the platform's buffered standard I/O, and
// formatFileSize, the display text of a byte count.
//
// The file system opens the file and hands out the stream. Until paths and the native
// file system exist, a stream opens itself by native path text (openNative); the path
// object the file system attaches is kept as an opaque reference.

#include "persistence/streams/FStream.h"

#include <cstdio>
#include <memory>

namespace lumetra {

class FFileStream : public FStream {
    LUMETRA_DECLARE_CLASS(FFileStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    // The stdio buffer each opened file gets (the stream's own: given no buffer, the C
    // library takes the file's block size whatever size is asked for).
    static constexpr size_t kStdioBufferSize = 16384;

    explicit FFileStream(int32_t openMode = 0);
    // A copy would share the file with its original, and both would close it: a clone
    // is a stream without a file.
    FFileStream(const FFileStream& other);
    ~FFileStream() override;
    CmObject* clone() const override { return new FFileStream(*this); }

    // Opens the file at a native path with a stdio mode ("rb", "rb+", "wb", "wb+"); false
    // with the error number kept when it cannot be opened, or when a file is already open.
    bool openNative(const char* nativePath, const char* stdioMode);
    // Takes over an opened file (the file system opens it); closes any file held before.
    void attachFile(std::FILE* file);
    // Closes the file now; false when the close reported an error.
    bool close();
    // Pushes the buffered bytes to the file and the file to the disk (fsync); false with
    // the error kept when either fails.
    bool sync();
    // A stdio buffer of this size instead (at least kStdioBufferSize), for a file written
    // from start to end in large pieces: only before the file's first read or write (a
    // positioning holds no bytes in the buffer); false then, or without a file.
    bool setBufferSize(size_t bytes);
    // Starts the disk's writing of what the file holds so far without waiting for it, so that
    // a later sync has only the rest to wait for; the bytes still in the buffer stay there.
    // A hint: a system that cannot start it is no failure.
    void startWriteback();
    // For a file written from start to end in one go: its writes gather in pieces of this
    // many bytes (at least kStdioBufferSize), each handed to a thread of the stream's own
    // that writes it to the file while the caller fills the next, and the disk's writing
    // (startWriteback) is started there too. Any other call first waits until what was
    // handed over is written; a refused write is the stream's error from the next call that
    // hands over or waits, the close at the latest. Only before the file's first read or
    // write; false then, or without a file.
    bool setWriteBehind(size_t bytes);

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override;
    void rewind() override;
    void flush() override;
    // Skips CR, LF and 0 bytes before any text (so empty lines are passed over); the first
    // such byte after text ends the line. 0 at the end of the file.
    int32_t readLine(char* buffer, int32_t max) override;
    // Never writes the terminator.
    int64_t writeString(const char* text, bool withTerminator) override;

    bool isAtEnd() const { return !file_ || (pendingEnd_ < 0 && std::feof(file_)); }
    // The file's size; the position stays where it was.
    int64_t getSize();
    bool isOpen() const { return file_ != nullptr; }

    // The path object the file system attached (one reference held), or none.
    CmObject* getPath() const { return path_; }
    void setPath(CmObject* path);
    int32_t getOpenMode() const { return openMode_; }

    // Keeps the first non-zero error (an errno value).
    void setError(int32_t code);
    int32_t getError() const { return error_; }

private:
    CmObject* path_ = nullptr;
    int32_t openMode_ = 0;
    int32_t error_ = 0;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the file's stdio buffer, kept for the next file
    size_t bufferSize_ = kStdioBufferSize;
    // The stream's place as the last call left it, -1 when not known: ftello asks the
    // system for it (a seek of the descriptor) at every call. Never kept for a file opened to
    // append, whose writes go to wherever its end is.
    int64_t position_ = -1;
    bool appending_ = false;
    bool touched_ = false; // read or written since the file was attached
    // -1: no access since the last positioning; 1: last was a read; 2: a write. Standard
    // I/O needs a positioning call between a write and a read.
    int32_t lastAccess_ = -1;
    // Where a seek from the end put the stream, not yet passed to the file (-1: none). A
    // reader's check of the bytes left seeks to the end and straight back: a buffered file
    // would drop its buffer for it and read it again.
    int64_t pendingEnd_ = -1;
    // Moves the file to the position a seek from the end left pending.
    void settle();
    // Takes the file over; appending tells whether its writes go to its end.
    void adopt(std::FILE* file, bool appending);
    // The writes handed to the writing thread, when set.
    struct WriteBehind;
    std::unique_ptr<WriteBehind> behind_;
    // Writes what the pieces hold and waits for the thread; the file then stands at the
    // stream's place. False when a write was refused (the error kept).
    bool drain();
    // Hands the full piece to the thread, after the one before is written.
    void handOver();
    // After a read or write of count bytes: the place moves on by them, or is not known.
    void advance(size_t count);
};

// The display text of a byte count: divided by 1024 while above 1024, at most three times;
// "%d Bytes", else "%.2f KB", "MB" or "GB" (units translated). Writes at most size bytes.
void formatFileSize(double bytes, char* text, size_t size);

} // namespace lumetra
