#pragma once
// Reads a Standard MIDI File from a stream and hands every event to the callbacks that a
// subclass implements. Times are ticks counted from the start of the track chunk, in the
// file's own division; the reader knows nothing of projects.
//
// Every read is bounded by what is left of its chunk and of the stream, so that a damaged
// or hostile file ends a track (or the file) cleanly instead of reading past it.

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FStream;

class SmfReader {
public:
    // The chunk ids, first character most significant.
    static constexpr uint32_t kHeaderId = 0x4D546864; // "MThd"
    static constexpr uint32_t kTrackId = 0x4D54726B;  // "MTrk"
    // A variable-length number has at most this many bytes.
    static constexpr int32_t kMaxVarLenBytes = 4;
    // Denominators are 2 to the power of at most this.
    static constexpr int32_t kMaxDenominatorExponent = 6;

    using TrackHandle = void*;

    // The reader does not own the stream; reading starts at its present position.
    explicit SmfReader(FStream* stream);
    virtual ~SmfReader();

    // The whole file: true when the header was read and beginFile accepted it. Chunks that
    // are no track chunks are skipped and not counted. A damaged track chunk is aborted, the
    // others are read (getDamage says where the first damage was met).
    bool read();
    // "damaged at byte N" (N counted from the file's start) after a read that met damage;
    // empty otherwise.
    std::string getDamage() const;
    bool isDamaged() const { return damagedAt_ >= 0; }
    bool readHeader();
    // One track chunk of the given byte length: one track, also when events follow an
    // end-of-track event inside the chunk.
    bool readTrack(int32_t index, uint32_t length);
    bool readChunkHeader(uint32_t& id, uint32_t& length);
    // At most kMaxVarLenBytes bytes, never more than `limit`; false for a longer number
    // or a short read. `used` is the number of bytes taken.
    bool readVarLen(uint32_t& value, int32_t& used, int64_t limit);

    int32_t getFormat() const { return format_; }
    int32_t getTrackCount() const { return trackCount_; }
    bool isSmpte() const { return smpte_; }
    // Ticks per quarter note, or per frame with SMPTE timing.
    int32_t getTicks() const { return ticks_; }
    // The negative frame rate of an SMPTE header; 0 without.
    int32_t getFramesPerSecond() const { return framesPerSecond_; }

    // The receiver. beginFile's false ends the read with failure.
    virtual bool beginFile() { return true; }
    virtual void endFile() {}
    // The first event of a track that needs a track.
    virtual TrackHandle beginTrack(int32_t index) = 0;
    virtual void setTrackName(TrackHandle track, const char* name) = 0;
    // tick is that of the chunk's last event when it holds an end-of-track event (events
    // after it are the track's too); -1 when the chunk ended without one.
    virtual void endTrack(TrackHandle track, int64_t tick) = 0;
    // A track whose chunk was damaged: no endTrack follows, and the receiver may drop it.
    virtual void abortTrack(TrackHandle track) = 0;
    virtual void channelEvent(TrackHandle track, int64_t tick, uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // The complete message, F0 first and F7 last (continuation packets joined on, F7 added
    // only where the bytes lack it); or the bytes of an F7 escape behind an F7 that marks
    // them as one (F7 03 F0 41 10 gives F7 F0 41 10).
    virtual void sysexEvent(TrackHandle track, int64_t tick, const uint8_t* bytes, int32_t count) = 0;
    // bytes is null when count is 0; otherwise the bytes are followed by a 0 byte.
    virtual void metaEvent(TrackHandle track, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes) = 0;
    virtual void textEvent(TrackHandle track, int64_t tick, uint8_t type, int32_t count, const uint8_t* bytes) = 0;
    virtual void tempoEvent(int64_t tick, float secondsPerQuarter) = 0;
    virtual void timeSignatureEvent(int64_t tick, int32_t numerator, int32_t denominator) = 0;

protected:
    // A receiver that refuses the file ends the read after the present chunk.
    void stopReading() { stopped_ = true; }

private:
    // Reads n bytes of the chunk; false when the chunk or the stream has fewer.
    bool take(void* buffer, int64_t count, int64_t& left);
    bool takeByte(uint8_t& byte, int64_t& left);
    // The block starts empty at the stream's present position.
    void beginBlocks();

    static constexpr int64_t kBlockSize = 64 * 1024;

    FStream* stream_;
    int64_t origin_;
    int64_t fileEnd_ = -1;
    int32_t format_ = 0;
    int32_t trackCount_ = 0;
    bool smpte_ = false;
    int32_t ticks_ = 0;
    int32_t framesPerSecond_ = 0;
    std::vector<uint8_t> buffer_;
    // Read-ahead of the present track chunk: block_[0] is at stream offset blockAt_, bytes
    // up to blockUsed_ have been taken, up to blockFill_ were read.
    std::vector<uint8_t> block_;
    int64_t blockAt_ = 0;
    int64_t blockUsed_ = 0;
    int64_t blockFill_ = 0;
    int64_t damagedAt_ = -1;
    bool stopped_ = false;
};

} // namespace lumetra
