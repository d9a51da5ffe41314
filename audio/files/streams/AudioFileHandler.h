#pragma once
// AudioFileHandler: the format-dependent half of an AudioFile. This base does the byte
// work every PCM format shares: opening or creating the file's byte stream through the
// native file system, frame reads and writes, seeking past the header, and the length
// from the file size. A format adds the parsing and writing of its header (readHeader,
// writeHeader, updateHeader) and fills or reads the file's fields through AudioFile's
// setters; while the base parses a header the file is marked busy, so those setters do
// not mark the header dirty.
//
// Positions and counts are 64-bit throughout, so files beyond 4 GiB are addressed.
#include "foundation/object/FShared.h"

#include <cstdint>

namespace lumetra {

class AudioFile;
class CmArray;
class CmStr;
class FPath;
class FStream;

class AudioFileHandler : public FShared {
    LUMETRA_DECLARE_CLASS(AudioFileHandler, FShared)
public:
    // The file is not retained: it owns the handler.
    explicit AudioFileHandler(AudioFile* file) : file_(file) {}
    AudioFileHandler(const AudioFileHandler&) = delete;
    AudioFileHandler& operator=(const AudioFileHandler&) = delete;
    // Closes an open byte stream.
    ~AudioFileHandler() override;

    // Opens the existing file in the file-system mode and, unless the file's format is
    // known, parses its header. A failed parse closes the stream and takes the handler
    // off its file, which releases it: the caller must not use the handler afterwards.
    virtual bool openRead(int32_t fileSystemMode);
    // Creates the file and writes a new header; a failed header write removes the file.
    virtual bool openWrite();
    // False when the file refused bytes written to it, at the close or before.
    virtual bool close();
    // The file's length from the byte stream's size: (size - data offset) / bytes per
    // frame, 0 for a file shorter than its header; false without a byte stream.
    virtual bool updateLength();
    virtual bool readHeader() = 0;
    virtual bool writeHeader() = 0;
    // Brings the header of the open file up to date with the file's fields.
    virtual bool updateHeader(bool force) = 0;
    // Takes over the attributes the format keeps from another file's list.
    virtual void importAttributes(CmArray& attributeList);
    // Drops attributes that do not fit the current format.
    virtual void validateAttributes();
    // Mono: "C"; stereo: "L", "R"; false otherwise.
    virtual bool getChannelName(int32_t index, CmStr& name);
    // Whole frames at the byte stream's position; -1 without a stream, for a count below
    // 1 or a frame size of 0; a short transfer answers the whole frames moved.
    virtual int64_t readFrames(int64_t count, void* buffer);
    virtual int64_t writeFrames(int64_t count, const void* buffer);
    virtual int64_t setPosition(int64_t frame);
    virtual int64_t getPosition();
    // Bits per second of the stored data.
    virtual double getBitRate();
    virtual bool getEncoderFlag() { return false; }
    // Loop slices of formats that carry them; none here.
    virtual bool hasRexData() { return false; }
    virtual bool startRexPreview() { return false; }
    virtual bool stopRexPreview() { return false; }
    virtual bool renderRexPreview(int64_t frames, float** buffers);
    virtual int64_t getRexPreviewLength() { return 0; }
    virtual AudioFile* createRexFile(FPath* path);

    // A second byte stream on the same file; none when it cannot be opened or the file is
    // empty. closeAuxStream closes it.
    FStream* openAuxStream(int32_t fileSystemMode);
    void closeAuxStream(FStream* stream);
    int64_t getDataOffset() const;
    // Reads the region resource of the file's resource fork (defined with the region
    // list); nothing happens without a fork or without the resource.
    void readRegionResource();

    AudioFile* getFile() const { return file_; }
    FStream* getByteStream() const { return byteStream_; }

    // The stream's size in bytes; its position stays. Negative when it cannot tell.
    static int64_t streamSize(FStream& stream);
    // Whether the stream is a file that refused a write (or a flush) since it was opened.
    static bool hasFailed(FStream& stream);

protected:
    AudioFile* file_;
    FStream* byteStream_ = nullptr;

private:
    // Bytes written since the disk's writing was last started, for a streamed write.
    int64_t unstarted_ = 0;
};

} // namespace lumetra
