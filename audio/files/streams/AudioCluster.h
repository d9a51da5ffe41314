#pragma once
// AudioCluster: an AudioStream whose frames are a sequence of segments, each a stretch of
// one substream (normally an AudioFile) or of silence. It is the audio behind a pool clip:
// edits replace ranges by segments of new files or of silence instead of rewriting files.
//
// Invariant kept by every edit: segments are contiguous from frame 0 (gaps are segments
// without a stream), so the cluster's length is the sum of their lengths; an empty cluster
// holds one segment of length 0. The cluster reads in the format of its first substream,
// converting other substreams through a temporary accessor per piece, and writes only
// while it is one segment over its first file from frame 0.
//
// Threads: opening, closing, reads through accessors (which hold the cluster's lock from
// positioning through the transfer) and every edit take clusterLock, so a reader never
// sees a half-changed segment list. Locks are taken cluster first, then substream.
#include "audio/files/streams/AudioStream.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/containers/ValueSortedArray.h"
#include "foundation/threads/FLock.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class CmIDLinkedList;

// One stretch of a cluster: frames [offset, offset + length) of a substream, or silence
// without one, placed at cluster frame start.
class AClusterSegment : public CmObject {
    LUMETRA_DECLARE_CLASS(AClusterSegment, CmObject)
public:
    AClusterSegment() = default;
    // The stream is not retained: the cluster's substream list holds it.
    AClusterSegment(AudioStream* stream, int64_t offset, int64_t start, int64_t length)
        : stream_(stream), offset_(offset), length_(length), start_(start)
    {
    }
    AClusterSegment(const AClusterSegment& other)
        : CmObject(other), stream_(other.stream_), offset_(other.offset_), length_(other.length_),
          start_(other.start_)
    {
    }
    AClusterSegment& operator=(const AClusterSegment&) = delete;
    ~AClusterSegment() override;
    CmObject* clone() const override { return new AClusterSegment(*this); }

    AudioStream* getStream() const { return stream_; }
    void setStream(AudioStream* stream) { stream_ = stream; }
    int64_t getOffset() const { return offset_; }
    void setOffset(int64_t offset) { offset_ = offset; }
    int64_t getLength() const { return length_; }
    int64_t getStart() const { return start_; }
    void setStart(int64_t start) { start_ = start; }
    int64_t getEnd() const { return start_ + length_; }
    // Sets the length; a substream that ends before the segment's new end is extended.
    void setLength(int64_t frames);
    // The length alone, for edits that stay inside the substream.
    void storeLength(int64_t frames) { length_ = frames; }

    // The stream as an object record, then int64 offset, length and start.
    bool write(FArchive& archive) override;
    // Refuses negative offsets and lengths and a start + length that overflows. The
    // stream read keeps a reference until the cluster has checked that its substream list
    // holds that stream (adoptLoadedStream).
    bool read(FArchive& archive) override;
    // "Stream" (only with one), "Offset", "Length", "Start".
    bool saveAttributes(FAttributes& attributes) override;
    // False when one of the three numbers is missing or out of range.
    bool loadAttributes(FAttributes& attributes) override;

    // Gives back the reference read kept on the stream, once a holder was found for it.
    void adoptLoadedStream();

private:
    bool storeNumbers(int64_t offset, int64_t length, int64_t start);

    AudioStream* stream_ = nullptr;
    int64_t offset_ = 0;
    int64_t length_ = 0;
    int64_t start_ = 0;
    // The reference an archive handed over for stream_ until the cluster adopts it.
    bool holdsLoadReference_ = false;
};

// The key of collectSegments' container: the segment's start frame.
struct AClusterSegmentStart {
    static int64_t key(AClusterSegment* segment) { return segment->getStart(); }
};
using AClusterSegmentsByStart = ValueSortedArray<AClusterSegment*, AClusterSegmentStart>;

class AudioCluster : public AudioStream {
    LUMETRA_DECLARE_CLASS(AudioCluster, AudioStream)
public:
    // Empty lists (the class factory's cluster).
    AudioCluster();
    // The path is retained; a new AudioFile over it becomes the only substream, with one
    // segment over the whole file.
    explicit AudioCluster(FPath* path);
    // The stream's path; the stream (retained) becomes the only substream, with one
    // segment over its whole length.
    explicit AudioCluster(AudioStream* stream);
    // The other's path; its segments cloned, its substreams shared.
    AudioCluster(const AudioCluster& other);
    AudioCluster& operator=(const AudioCluster&) = delete;
    // Closes completely, releases unused fresh files, empties both lists.
    ~AudioCluster() override;
    CmObject* clone() const override { return new AudioCluster(*this); }

    // --- AudioStream ---------------------------------------------------------------------
    bool setPath(FPath* path) override;
    // Creates the single file for writing; false while open or with more than one segment.
    bool create() override;
    // Opens every substream, or none of them.
    bool openInMode(int32_t openMode) override;
    bool close() override;
    // closeAndDelete of every AudioFile substream; true when all succeeded.
    bool closeAndDelete() override;
    // On the single file; clearing gives the segment the file's (recorded) length.
    void setRecording(bool recording) override;
    bool isRecording() const override;
    // Reads across segments as one stream in the first substream's format; frames outside
    // the segments read as silence. -1, with the position kept, when a substream cannot be
    // read or ends early anywhere but in the last segment.
    int64_t readFrames(int64_t count, void* buffer) override;
    // Only while the cluster is one segment over its first substream from frame 0.
    int64_t writeFrames(int64_t count, const void* buffer) override;
    int64_t setPosition(int64_t frame) override
    {
        position_ = frame;
        return frame;
    }
    int64_t getPosition() override { return position_; }
    bool isReadOnly() const override;
    int32_t getFormatTag() override;
    int32_t getBytesPerFrame() override;
    int32_t isBigEndian() override;
    int32_t getNumChannels() override;
    double getSampleRate() override;
    int32_t getSampleType() override;
    int32_t getBitsPerSample() override;
    // The sum of the segment lengths.
    int64_t getLength() override;
    // False with more than one segment (or none).
    bool setLength(int64_t frames) override;
    void lock() override { clusterLock_.lock(); }
    void unlock() override { clusterLock_.unlock(); }
    AudioFile* asAudioFile() override;

    // --- CmObject ------------------------------------------------------------------------
    // Another cluster with the same material over its whole length (substreams equal by
    // isEqual count as the same); false for anything else.
    bool isEqual(const CmObject* other) const override;
    // The path, the substream list, the segment list.
    bool write(FArchive& archive) override;
    // Refuses segment lists that break the invariant or name streams outside the list.
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Whether the cluster can be played; repairs a single segment that runs past its file.
    bool isValid() override;

    // --- Queries -------------------------------------------------------------------------
    AudioFile* getSingleAudioFile() const;
    AudioStream* getFirstSubstream() const;
    // The index-th substream that is or derives from an AudioFile.
    AudioFile* getAudioFileAt(int32_t index) const;
    // Substreams whose class is exactly AudioFile.
    int32_t countAudioFiles() const;
    int32_t countSubstreams() const { return substreams_.getCount(); }
    AudioStream* getSubstreamAt(int32_t index) const;
    int32_t countSegments() const { return segments_.getCount(); }
    AClusterSegment* getSegmentAt(int32_t index) const;
    bool isWholeFile() const;
    // The first segment with a stream whose last frame is at or after the frame.
    AClusterSegment* findSegment(int64_t frame) const;
    // The first segment with a stream after the given one.
    AClusterSegment* nextSegment(AClusterSegment* segment) const;
    // Every segment overlapping [start, end), keyed by its start.
    void collectSegments(AClusterSegmentsByStart& container, int64_t start, int64_t end) const;
    // One PAudioSegment per piece of [start, start + count) that has a stream, times in
    // seconds relative to start; the list becomes shared.
    void collectEvents(CmIDLinkedList& eventList, int64_t start, int64_t count);

    // A cluster handed to the clipboard or replaced by a new one no longer belongs to a
    // clip.
    void setDetached(bool detached) { detached_ = detached; }
    bool isDetached() const { return detached_; }
    void setKeepUnused(bool keep) { keepUnused_ = keep; }
    // Marks the cluster as an edit-history copy: the audio an undoable command keeps of a
    // clip (and what a clipboard item carries). Copies of it are marked too.
    void markHistoryCopy() { copyFlags_ |= kHistoryCopy; }
    bool isHistoryCopy() const { return (copyFlags_ & kHistoryCopy) != 0; }
    bool getKeepUnused() const { return keepUnused_; }
    // Drops substreams (other than the first) that no segment uses; fresh files held only
    // by this cluster are closed completely and removed from disk.
    void releaseUnused();
    bool fixSegmentsOfFile(int32_t index);
    // Whether both clusters play the same source frames over the range.
    bool compareRange(const AudioCluster& other, int64_t start, int64_t count, bool exact) const;
    int32_t getOpenCount() const { return openCount_; }

    // --- Range edits (in cluster frames) ---------------------------------------------------
    // A new cluster over the range, or none when nothing of the cluster lies in it.
    AudioCluster* copyRange(int64_t start, int64_t count);
    AudioCluster* createRangeCluster(int64_t start, int64_t count) { return copyRange(start, count); }
    // Later frames move down by count.
    bool removeRange(int64_t start, int64_t count);
    // count frames of the source (silence without one) at start; later frames move up.
    bool insertRange(int64_t start, int64_t count, AudioCluster* source);
    bool replaceRange(int64_t start, int64_t count, AudioCluster* source);
    // Answers the range as a new cluster and leaves it silent; the length stays.
    AudioCluster* cutToSilence(int64_t start, int64_t count);
    // Drops empty segments; joins continuations of one substream and runs of silence.
    void mergeSegments();
    // A cluster over a new, numbered file beside this one's (or in the folder), created on
    // disk in the first substream's format; none on failure.
    AudioCluster* createNumberedSibling(FPath* folder);
    AudioCluster* createFileBeside(FPath* folder = nullptr) { return createNumberedSibling(folder); }
    // Takes the other's segments (cloned) and substreams (shared) and its path.
    void assign(AudioCluster& other);

private:
    // The end of a range of non-negative count, saturated instead of overflowing.
    static int64_t rangeEnd(int64_t start, int64_t count);
    uint8_t silenceByte();
    void emptyLists();
    // A substream's count is changed under its own lock, which every reader takes around
    // its retains and releases too: clusters on several threads share substreams. The last
    // release happens outside the lock (nothing else can reach the stream then).
    static void addShared(CmLinkedList& list, AudioStream* stream);
    static void removeShared(CmLinkedList& list, AudioStream* stream);
    static void removeAllShared(CmLinkedList& list);
    static void addAllShared(CmLinkedList& list, const CmLinkedList& from);
    // Every change of the segment list's membership or order ends here.
    void segmentsChanged() { readIndexValid_ = false; }
    // Clones of every segment of one list appended to another (a list's own copies share
    // their elements).
    static void cloneSegmentsOf(const CmLinkedList& from, CmLinkedList& into);
    bool closeCompletely();
    bool segmentsAreSound() const;
    void adoptLoadedStreams();
    bool isReferenced(const AudioStream* stream) const;
    // The segments taken out of the list (the caller owns them) and put back in order.
    std::vector<AClusterSegment*> takeSegments();
    void putSegments(std::vector<AClusterSegment*>& segments);
    // The segments that insert count frames of the source (silence without one) at start.
    static bool piecesOf(AudioCluster* source, int64_t start, int64_t count,
                         std::vector<AClusterSegment*>& pieces);
    // Edits without taking the lock (the public forms take it).
    bool removeRangeLocked(int64_t start, int64_t count);
    bool insertPiecesLocked(int64_t start, int64_t count, std::vector<AClusterSegment*>& pieces);
    void mergeSegmentsLocked();
    AudioCluster* copyRangeLocked(int64_t start, int64_t count);
    // Adds the stream once; an open cluster opens it as often as it is open itself.
    void addSubstreamOpened(AudioStream* stream);

    // Retained by the list (shared); the first is the cluster's first file.
    CmLinkedList substreams_;
    // Owned; ordered by start.
    CmLinkedList segments_;
    // The segments in list order for reads, which find their first segment by binary
    // search; rebuilt after the list changed. Guarded by clusterLock_.
    std::vector<AClusterSegment*> readIndex_;
    bool readIndexValid_ = false;
    int64_t position_ = 0;
    bool keepUnused_ = false;
    bool detached_ = false;
    enum : uint32_t { kHistoryCopy = 1 };
    uint32_t copyFlags_ = 0;
    int32_t openCount_ = 0;
    // Made with the cluster, so that the first lock needs no guard of its own.
    mutable FLock clusterLock_{"FLock"};
};

} // namespace lumetra
