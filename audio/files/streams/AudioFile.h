#pragma once
// AudioFile: the AudioStream over one audio file on disk. It holds the file's path, its
// sample format, its length, loop points and attributes, and an open count; what depends
// on the file format goes to one AudioFileHandler chosen from the process-wide registry
// of handler registrations (AMetaHandler) at first use.
//
// The header is read lazily: the first format query opens the file, parses the header
// and closes it again; later queries answer from the fields. Changed fields and writes
// mark the header dirty, and every close rewrites a dirty header, except while the file
// is being recorded (stream flag kRecording) unless the flush is forced.
//
// openInMode, close and flushHeader hold the file's recursive lock, as accessors do
// around positioning and transfer; a file is created and described by one thread before
// others read it.
#include "audio/files/streams/AMetaHandler.h"
#include "audio/files/streams/AudioStream.h"
#include "foundation/containers/CmArray.h"
#include "foundation/threads/FLock.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumetra {

class AudioFileHandler;
class CmContainer;
class FFileType;

class AudioFile : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioFile, AudioStream)
public:
    enum FileFlags : uint16_t {
        kFormatKnown = 0x01,
        kHeaderDirty = 0x02,
        kOpenFailed = 0x04,
        kDeleteOnDestroy = 0x08,
        kHandlerBusy = 0x10,
        kFirstLoopMirrored = 0x20,
        kUndecodable = 0x40,
        // The data is compressed audio (Ogg Vorbis, MPEG): readable through its handler, but
        // not plain PCM that the engine's disk streaming reads.
        kCompressed = 0x80,
    };

    using Factory = AMetaHandler::Factory;
    using Probe = AMetaHandler::Probe;

    // No path and no handler (the class factory's file).
    AudioFile();
    // Retains the path and chooses a handler for it.
    explicit AudioFile(FPath* path);
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;
    // Closes an open file once; removes the disk file when marked for deletion.
    ~AudioFile() override;

    // Replaces the path, chooses a handler and forgets the header.
    bool setPath(FPath* path) override;
    // Creates the file for writing with the header the fields describe.
    bool create() override;
    // Opens existing data; the first open's mode holds until the count is back at 0.
    bool openInMode(int32_t openMode) override;
    // False when the header could not be updated or the file refused written bytes.
    bool close() override;
    // Closes completely and removes the disk file; true also when it was already gone.
    bool closeAndDelete() override;
    int64_t readFrames(int64_t count, void* buffer) override;
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override;
    int64_t getPosition() override;
    int32_t getFormatTag() override { return formatTag_; }
    int32_t getBytesPerFrame() override;
    int32_t isBigEndian() override;
    int32_t getNumChannels() override;
    double getSampleRate() override;
    int64_t getLength() override;
    bool setLength(int64_t frames) override;
    int32_t getSampleType() override;
    int32_t getBitsPerSample() override;
    void lock() override;
    void unlock() override;
    AudioFile* asAudioFile() override { return this; }

    // int64 length, int16 bits, bytes per frame and channels, float rate, then the path.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "FPath", then "FrameCount", "Sample Size", "Frame Size", "Channels" and "Rate".
    bool saveAttributes(FAttributes& attributes) override;
    // The same; the handler is chosen by the next isValid.
    bool loadAttributes(FAttributes& attributes) override;
    // An absolute native path, a handler, a readable format, bytes per frame above 0 and
    // at least 8 bits.
    bool isValid() override;

    // Format setters; each answers true. Changes mark the header dirty unless a handler
    // is filling the fields.
    bool setNumChannels(int32_t channels);
    bool setSampleRate(double rate);
    bool setBitsPerSample(int32_t bits);
    bool setSampleType(int32_t type);

    // The byte offset of the sample data (0 without a handler).
    int64_t getDataOffset();
    // Whether the handler can decode the data.
    bool canDecode();
    // The handler measures the length again; the length (0 without a handler).
    int64_t refreshLength();
    // Rewrites a dirty header through the handler (or any header with force); false
    // while recording unless forced, when nothing was written, and when the update failed.
    bool flushHeader(bool force);
    // Whether a write, a header update or a close failed since the file was created (a
    // full disk): what was written is not whole.
    bool hasWriteFailed() const { return writeFailed_; }
    // A file written from start to end in one go (an export): the next create has its
    // stream write pieces of this many bytes on a thread of its own while the caller goes on
    // (so the disk takes few large writes), and start the disk's writing every few pieces (so
    // a sync at the end waits for little). 0 (the default): the stream's own buffer, written
    // by the caller, nothing started early.
    void setStreamedWriteBuffer(int64_t bytes) { streamedWriteBuffer_ = std::max<int64_t>(bytes, 0); }
    int64_t getStreamedWriteBuffer() const { return streamedWriteBuffer_; }
    // Reads the header now unless the fields already hold it.
    bool ensureFormat();
    // Replaces the handler with the first registered one that fits the path.
    bool chooseHandler();
    // Bytes per frame from the bits and channels.
    void fixFrameSize();
    // The source's rate, widths, type, tag and channels; from an AudioFile also its loops
    // and, through the handler, its attributes.
    void copyFormat(AudioStream& source);
    // The destructor removes the disk file (temporary files).
    bool markForDeletion();

    // --- Attributes and loops (defined with the attribute classes). Getters read the
    // header first; setters never do, and mark the header dirty only outside a handler's
    // parse. The first attribute of a name wins.
    CmObject* getObjectAttribute(const char* name);
    bool getIntAttribute(const char* name, int32_t& value);
    bool getFloatAttribute(const char* name, double& value);
    void setIntAttribute(const char* name, int32_t value);
    void setFloatAttribute(const char* name, double value);
    // Takes over the object's reference; none removes the attribute.
    void setObjectAttribute(const char* name, CmObject* object);
    bool removeAttribute(const char* name);
    void removeAllAttributes();
    bool hasLoops() const { return maxLoops_ > 0; }
    int32_t getLoopCount();
    bool getLoop(int32_t index, int64_t& start, int64_t& end);
    bool setLoop(int32_t index, int64_t start, int64_t end);
    bool addLoop(int64_t start, int64_t end);
    bool removeLoop(int32_t index);

    // --- The registry of handler registrations.
    static bool registerHandler(const FFileType& fileType, Factory factory, Probe probe, int32_t flags);
    // The type of the registration at the index, or null past the end.
    static const FFileType* getHandlerFileType(int32_t index);
    static int32_t countHandlerTypes();
    // Adds a copy of the type of every registration whose flags meet include (0: any)
    // and miss exclude (0: none); the container owns what it gets. True when the
    // container then holds any element.
    static bool collectFileTypes(CmContainer& container, int32_t include, int32_t exclude);
    static bool isAudioFile(FPath* path);
    static bool isAudioFilePath(FPath* path) { return isAudioFile(path); }

    // --- What handlers read and fill.
    AudioFileHandler* getHandler() const { return handler_; }
    // Takes the handler off the file without destroying it (a handler whose header parse
    // failed releases itself).
    void detachHandler(AudioFileHandler* handler);
    int16_t getOpenCount() const { return openCount_; }
    uint16_t getFileFlags() const { return fileFlags_; }
    bool hasFileFlag(uint16_t flag) const { return (fileFlags_ & flag) != 0; }
    void setFileFlag(uint16_t flag, bool on)
    {
        fileFlags_ = on ? uint16_t(fileFlags_ | flag) : uint16_t(fileFlags_ & ~flag);
    }
    // Stored fields as they stand, without reading the header.
    int64_t getStoredLength() const { return length_; }
    void setStoredLength(int64_t frames) { length_ = frames; }
    // The frames the header claims, where a handler found it claiming more than the file
    // holds (the stored length is what it holds); otherwise 0.
    int64_t getClaimedLength() const { return claimedLength_; }
    void setClaimedLength(int64_t frames) { claimedLength_ = frames; }
    // Whether the header read when the file came out of a stored project gave another rate,
    // channel count or sample size than the project stored with it, or fewer frames than
    // it stored: another file was put in its place, or the file was cut. False for a file
    // that was not read from an archive.
    bool differsFromArchived() const;
    // The frame count the project stored for the file; 0 when it was not read from one.
    int64_t getArchivedLength() const { return archivedLength_; }
    int64_t getStoredDataOffset() const { return dataOffset_; }
    void setDataOffset(int64_t offset) { dataOffset_ = offset; }
    void setFormatTag(int32_t tag) { formatTag_ = tag; }
    void setBigEndian(int16_t bigEndian) { bigEndian_ = bigEndian; }
    // Formats whose files cannot be written back (REX loops) mark them read-only.
    void setReadOnly(bool on) { setStreamFlag(kReadOnly, on); }
    float getStoredSampleRate() const { return sampleRate_; }
    int16_t getStoredBitsPerSample() const { return bitsPerSample_; }
    int16_t getStoredBytesPerFrame() const { return bytesPerFrame_; }
    int16_t getStoredNumChannels() const { return numChannels_; }
    int32_t getStoredSampleType() const { return sampleType_; }
    int16_t getMaxLoops() const { return maxLoops_; }
    void setMaxLoops(int16_t loops) { maxLoops_ = loops; }
    // Two frame positions per loop.
    std::vector<int64_t>& getLoopPoints() { return loopPoints_; }
    // The file's attributes; the list owns them.
    CmArray& getAttributeList() { return attributes_; }

private:
    void releaseHandler();
    void markDirty();

    AudioFileHandler* handler_ = nullptr;
    // Made with the file, so that the first lock needs no guard of its own.
    FLock fileLock_{"FLock"};
    uint16_t fileFlags_ = 0;
    bool writeFailed_ = false;
    int16_t openCount_ = 0;
    int64_t streamedWriteBuffer_ = 0;
    int64_t length_ = 0;
    int64_t claimedLength_ = 0;
    // The format the archive stored; rate 0 when the file was not read from one.
    float archivedRate_ = 0;
    int16_t archivedBits_ = 0;
    int16_t archivedChannels_ = 0;
    int64_t archivedLength_ = 0;
    int16_t archivedBytes_ = 0;
    int64_t dataOffset_ = 0;
    int16_t bigEndian_ = 1;
    int16_t maxLoops_ = 0;
    std::vector<int64_t> loopPoints_;
    CmArray attributes_;
    float sampleRate_ = 44100.0f;
    int16_t bitsPerSample_ = 16;
    int16_t bytesPerFrame_ = 2;
    int32_t sampleType_ = kSampleSigned;
    int32_t formatTag_ = 0;
    int16_t numChannels_ = 1;
};

} // namespace lumetra
