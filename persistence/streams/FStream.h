#pragma once
// FStream: the one byte-stream abstraction. Files, memory blocks, buffered and block views
// of other streams and compressing streams are all FStreams; every file format is read
// and written through it. The typed readers and writers are those of FByteStream, in the
// byte order the stream's byteOrder field chooses.
//
// FStreamCounter stores nothing: it counts the bytes a sequence of writes would produce.

#include "foundation/object/FByteStream.h"
#include "foundation/object/FShared.h"
#include "persistence/files/FFileType.h"

namespace lumetra {

class CmBuffer;

// Seek modes.
enum FSeekMode : int32_t {
    kSeekFromStart = 0,
    kSeekFromCurrent = 1,
    kSeekFromEnd = 2,
};

class FStream : public FShared, public FByteStream {
    LUMETRA_DECLARE_CLASS(FStream, FShared)
public:
    // Both bases name read and write: the byte operations and the archive operations.
    using CmObject::read;
    using CmObject::write;
    using FByteStream::read;
    using FByteStream::write;

    FStream() = default;
    // A copy takes the byte order; its reference count starts at 1.
    FStream(const FStream& other) : FShared(other), FByteStream(other), fileType_(other.fileType_) {}
    FStream& operator=(const FStream&) = delete;

    // An abstract stream cannot be cloned.
    CmObject* clone() const override { return nullptr; }

    // Moves the position (kSeekFromStart, kSeekFromCurrent, kSeekFromEnd); answers the new
    // position, or -1 when the stream cannot move there.
    virtual int64_t seek(int64_t offset, int32_t mode) = 0;
    // The current position; -1 when the stream has nothing open.
    virtual int64_t tell() = 0;
    virtual void rewind() = 0;
    // Pushes buffered data to the medium; nothing here.
    virtual void flush() {}
    // One line of text into buffer (max >= 1 bytes, zero-terminated); answers its length.
    // A line ends after a line feed (a CR before it goes too) or a 0 byte; a line longer
    // than max - 1 loses its last stored character to the terminator.
    virtual int32_t readLine(char* buffer, int32_t max);
    // The bytes of a zero-terminated text, and its terminator when asked; answers the
    // count written.
    virtual int64_t writeString(const char* text, bool withTerminator);

    // One line of a text file into text (mode 0: the whole line; mode 1: trimmed of blanks
    // and tabs at both ends). Runs of CR and LF end a line, so empty lines vanish. False,
    // with text untouched, at the end of the stream or when no byte precedes the line end.
    // The stream must be able to seek back.
    bool readTextLine(CmBuffer& text, int32_t mode);

    // What kind of file the stream carries (empty on a new stream): the converter picks
    // its file filter by it.
    const FFileType& getFileType() const { return fileType_; }
    void setFileType(const FFileType& type) { fileType_ = type; }

private:
    FFileType fileType_;
};

class FStreamCounter : public FStream {
    LUMETRA_DECLARE_CLASS(FStreamCounter, FStream)
public:
    using FStream::read;
    using FStream::write;

    FStreamCounter() = default;
    FStreamCounter(const FStreamCounter& other) = default;
    CmObject* clone() const override { return new FStreamCounter(*this); }

    int64_t read(void* buffer, int64_t count) override;
    int64_t write(const void* buffer, int64_t count) override;
    // Mode 2 counts back from the counted size (size - offset); a negative result is 0.
    int64_t seek(int64_t offset, int32_t mode) override;
    int64_t tell() override { return position_; }
    // Starts counting afresh: position and size 0.
    void rewind() override { position_ = size_ = 0; }

    int64_t getSize() const { return size_; }

private:
    int64_t size_ = 0;
    int64_t position_ = 0;
};

} // namespace lumetra
