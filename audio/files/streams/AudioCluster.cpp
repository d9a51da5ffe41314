/*
 * Presents a row of segments, each a stretch of some substream or silence, as one continuous audio
 * stream. Segments follow one another from frame 0 without gaps, and reading, comparing and
 * loading rely on that. The substream list holds the references while segments only point into it,
 * so segments go first whenever the lists are emptied. The first substream gives the cluster its
 * format, and reads bring other substreams to it through a temporary AudioAccessor. clusterLock_
 * guards the lists and the position, and a substream's own lock is taken inside it. Writing and
 * resizing work only with a single segment.
 */
#include "audio/files/streams/AudioCluster.h"

#include "audio/files/streams/PAudioSegment.h"
#include "audio/files/streams/AudioAccessor.h"
#include "audio/files/streams/AudioFile.h"
#include "foundation/containers/CmIDLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/archives/ArchiveSupport.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FPath.h"
#include "transport/TTime.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace lumetra {

namespace {

AClusterSegment* segmentOf(CmObject* object) { return static_cast<AClusterSegment*>(object); }

// An empty list passes. Callers run this before casting the elements, since a stored list can hold
// objects of other classes.
bool allAre(const CmLinkedList& list, const char* className)
{
    CmLinkedListIterator it(list);
    while (!it.isDone())
        if (!it.next()->isA(className))
            return false;
    return true;
}

// start + length without overflow, both non-negative.
bool fitsFrames(int64_t start, int64_t length)
{
    // The sign of start is tested first, so the subtraction cannot overflow. With start 10 below
    // the 64-bit maximum, a length of 10 fits and 11 does not.
    return start >= 0 && length >= 0 && length <= std::numeric_limits<int64_t>::max() - start;
}

} // namespace

// The end is capped at the 64-bit maximum: start 5 with the largest count gives the maximum
// itself, and start -5 gives the maximum less 5.
int64_t AudioCluster::rangeEnd(int64_t start, int64_t count)
{
    // count >= 0: the subtraction cannot overflow, whatever the sign of start.
    return start > std::numeric_limits<int64_t>::max() - count ? std::numeric_limits<int64_t>::max() : start + count;
}

// --- AClusterSegment ----------------------------------------------------------------------

AClusterSegment::~AClusterSegment()
{
    // A segment owns a reference only between being read from an archive and adoptLoadedStream; at
    // other times the cluster's substream list keeps the stream alive.
    if (holdsLoadReference_ && stream_)
        stream_->release();
}

// Lengthens the substream when the segment would reach past its end, but never shortens it. With
// offset 100 and 50 frames, a substream of 120 frames is extended to 150, and one of 200 stays.
void AClusterSegment::setLength(int64_t frames)
{
    length_ = frames;
    // The segment reaches to offset + frames of its substream.
    if (stream_ && fitsFrames(offset_, frames) && stream_->getLength() < offset_ + frames)
        stream_->setLength(offset_ + frames);
}

// Gives back the reference that reading took, leaving a plain pointer. For a freshly read segment
// this may run only when the substream list holds the stream, or the pointer could outlive it.
// Without a load reference it changes nothing.
void AClusterSegment::adoptLoadedStream()
{
    if (holdsLoadReference_ && stream_)
        stream_->release();
    holdsLoadReference_ = false;
}

// Stores all three values or none, so a refused segment keeps the numbers it had.
bool AClusterSegment::storeNumbers(int64_t offset, int64_t length, int64_t start)
{
    // Stored segments come from files: frames they cannot mean are refused rather than read.
    if (offset < 0 || !fitsFrames(start, length) || !fitsFrames(offset, length))
        return false;
    offset_ = offset;
    length_ = length;
    start_ = start;
    return true;
}

bool AClusterSegment::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // The order of stream, offset, length and start is the stored layout; read takes them back in
    // the same order.
    return archive.writeObject(stream_, true) && stream && stream->writeInt64(offset_) &&
           stream->writeInt64(length_) && stream->writeInt64(start_);
}

bool AClusterSegment::read(FArchive& archive)
{
    // Gives up the reference of an earlier read before stream_ is overwritten.
    adoptLoadedStream();
    stream_ = nullptr;
    CmObject* object = archive.readObject("AudioStream", true);
    // A null object without an archive error is a valid silent segment; only the error makes it a
    // failure.
    if (!object && archive.getError() != kArchiveNoError)
        return false;
    stream_ = static_cast<AudioStream*>(object);
    // Noted before the numbers are read, so that the destructor releases the stream even when the
    // rest of the segment fails.
    holdsLoadReference_ = stream_ != nullptr;
    FByteStream* stream = archive.getStream();
    int64_t offset = 0, length = 0, start = 0;
    if (!stream || !stream->readInt64(offset) || !stream->readInt64(length) || !stream->readInt64(start))
        return false;
    if (!storeNumbers(offset, length, start)) {
        archive.noteFailure("has frames no file holds (offset " + std::to_string(offset) + ", length " +
                            std::to_string(length) + ", start " + std::to_string(start) + ")");
        return false;
    }
    return true;
}

bool AClusterSegment::saveAttributes(FAttributes& attributes)
{
    // A silent segment is saved without a Stream entry.
    if (stream_)
        attributes.setObject("Stream", stream_);
    attributes.setInt("Offset", offset_);
    attributes.setInt("Length", length_);
    attributes.setInt("Start", start_);
    return true;
}

bool AClusterSegment::loadAttributes(FAttributes& attributes)
{
    // Drops a reference from an archive read and clears its mark, since the pointer taken next
    // comes without a reference of the segment's own.
    adoptLoadedStream();
    // Lent by the tree: the cluster's substream list must hold it.
    stream_ = static_cast<AudioStream*>(attributes.getObject("Stream", "AudioStream"));
    int64_t offset = 0, length = 0, start = 0;
    if (!attributes.getInt64("Offset", offset) || !attributes.getInt64("Length", length) ||
        !attributes.getInt64("Start", start))
        return false;
    return storeNumbers(offset, length, start);
}

// --- Construction -------------------------------------------------------------------------

AudioCluster::AudioCluster()
{
    // Shared mode makes the list keep a reference to each substream, which others may hold too.
    // Owned mode makes the segments belong to this cluster alone.
    substreams_.setOwnershipMode(CmContainer::kModeShared);
    segments_.setOwnershipMode(CmContainer::kModeOwned);
}

AudioCluster::AudioCluster(FPath* path) : AudioStream(path)
{
    substreams_.setOwnershipMode(CmContainer::kModeShared);
    segments_.setOwnershipMode(CmContainer::kModeOwned);
    auto* file = new AudioFile(path);
    substreams_.add(file);
    // The list has its own reference by now, so the one from new is given back. The segment made
    // next can point to the file because the list keeps it.
    file->release();
    segments_.add(new AClusterSegment(file, 0, 0, file->getLength()));
}

AudioCluster::AudioCluster(AudioStream* stream) : AudioStream(stream ? stream->getPath() : nullptr)
{
    substreams_.setOwnershipMode(CmContainer::kModeShared);
    segments_.setOwnershipMode(CmContainer::kModeOwned);
    // Without a stream the cluster stays empty, with no substreams and no segments.
    if (!stream)
        return;
    addShared(substreams_, stream);
    segments_.add(new AClusterSegment(stream, 0, 0, stream->getLength()));
}

// The copy shares the other cluster's substreams but gets segments of its own, so later edits of
// either row leave the other alone. The cloned segments point to the same streams, which the new
// list now holds as well.
AudioCluster::AudioCluster(const AudioCluster& other) : AudioStream(other), copyFlags_(other.copyFlags_)
{
    substreams_.setOwnershipMode(CmContainer::kModeShared);
    segments_.setOwnershipMode(CmContainer::kModeOwned);
    std::lock_guard<FLock> guard(other.clusterLock_);
    addAllShared(substreams_, other.substreams_);
    cloneSegmentsOf(other.segments_, segments_);
}

// The order matters. Closing balances the opens while the substreams are still listed,
// releaseUnused needs the segments to tell which files are in use, and only then may the lists be
// emptied.
AudioCluster::~AudioCluster()
{
    closeCompletely();
    releaseUnused();
    emptyLists();
}

// The stream's lock is held while the list takes its reference, because removeShared and
// removeAllShared judge the reference count under the same lock.
void AudioCluster::addShared(CmLinkedList& list, AudioStream* stream)
{
    std::lock_guard<AudioStream> guard(*stream);
    list.add(stream);
}

void AudioCluster::removeShared(CmLinkedList& list, AudioStream* stream)
{
    stream->lock();
    // With other holders left, the count drops under the lock. When the list has the last
    // reference, the lock is released first, since the removal destroys the stream and its lock
    // with it.
    if (stream->getRetainCount() > 1) {
        list.remove(stream);
        stream->unlock();
        return;
    }
    stream->unlock();
    list.remove(stream);
}

void AudioCluster::removeAllShared(CmLinkedList& list)
{
    while (CmObject* object = list.removeFirst()) {
        // The list's reference is ours now.
        if (!object->isA("AudioStream")) {
            object->release();
            continue;
        }
        auto* stream = static_cast<AudioStream*>(object);
        stream->lock();
        // The same rule as in removeShared, applied to a reference that has already left the list:
        // unlock before the release that may destroy the stream.
        if (stream->getRetainCount() > 1) {
            stream->release();
            stream->unlock();
        } else {
            stream->unlock();
            stream->release();
        }
    }
}

void AudioCluster::addAllShared(CmLinkedList& list, const CmLinkedList& from)
{
    CmLinkedListIterator it(from);
    while (!it.isDone())
        addShared(list, static_cast<AudioStream*>(it.next()));
}

// Clones are added at the end, which keeps the order that the contiguous row depends on.
void AudioCluster::cloneSegmentsOf(const CmLinkedList& from, CmLinkedList& into)
{
    CmLinkedListIterator it(from);
    while (!it.isDone())
        into.addLast(it.next()->clone());
}

void AudioCluster::emptyLists()
{
    // Segments first: they point into the substreams without holding them.
    segmentsChanged();
    segments_.removeAll();
    if (substreams_.getOwnershipMode() == CmContainer::kModeShared)
        removeAllShared(substreams_);
    else
        substreams_.removeAll(); // as a stored list that failed to load took its elements in
}

// Undoes nested opens one at a time, since each successful close lowers openCount_ by one. It
// stops at the first close that fails.
bool AudioCluster::closeCompletely()
{
    while (openCount_ > 0)
        if (!close())
            return false;
    return true;
}

// --- Queries ------------------------------------------------------------------------------

AudioStream* AudioCluster::getFirstSubstream() const
{
    return static_cast<AudioStream*>(substreams_.at(0));
}

AudioStream* AudioCluster::getSubstreamAt(int32_t index) const
{
    return static_cast<AudioStream*>(substreams_.at(index));
}

AClusterSegment* AudioCluster::getSegmentAt(int32_t index) const { return segmentOf(segments_.at(index)); }

// Looks at the first substream only, however many follow. That substream answers for itself
// through asAudioFile, so a cluster inside a cluster yields the first file within it.
AudioFile* AudioCluster::getSingleAudioFile() const
{
    AudioStream* first = getFirstSubstream();
    return first ? first->asAudioFile() : nullptr;
}

AudioFile* AudioCluster::asAudioFile() { return getSingleAudioFile(); }

AudioFile* AudioCluster::getAudioFileAt(int32_t index) const
{
    CmLinkedListIterator it(substreams_);
    while (!it.isDone()) {
        CmObject* stream = it.next();
        // The index counts audio files, not list places: it is lowered only when a file is met. In
        // a list of another stream, file A and file B, index 1 gives file B.
        if (stream->isA("AudioFile") && index-- == 0)
            return static_cast<AudioFile*>(stream);
    }
    return nullptr;
}

int32_t AudioCluster::countAudioFiles() const
{
    int32_t count = 0;
    CmLinkedListIterator it(substreams_);
    while (!it.isDone())
        if (std::strcmp(it.next()->getClassName(), "AudioFile") == 0)
            ++count;
    return count;
}

// Compares pointers, so an equal but separate stream object does not count as a reference.
bool AudioCluster::isReferenced(const AudioStream* stream) const
{
    CmLinkedListIterator it(segments_);
    while (!it.isDone())
        if (segmentOf(it.next())->getStream() == stream)
            return true;
    return false;
}

bool AudioCluster::isWholeFile() const
{
    const int32_t count = segments_.getCount();
    if (count > 1)
        return false;
    AudioFile* file = getSingleAudioFile();
    // With no segments the cluster is whole only when there is no file, or when the file is empty
    // too.
    if (count == 0)
        return !file || file->getLength() == 0;
    AClusterSegment* segment = getSegmentAt(0);
    if (!segment->getStream() || segment->getStream() != getFirstSubstream())
        return false;
    // A first substream that is no audio file counts as whole whatever range the segment covers; a
    // file must be covered from offset 0 through its full length.
    return !file || (segment->getOffset() == 0 && segment->getLength() == file->getLength());
}

AClusterSegment* AudioCluster::findSegment(int64_t frame) const
{
    std::lock_guard<FLock> guard(clusterLock_);
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        AClusterSegment* segment = segmentOf(it.next());
        // Silent segments are passed over, so the answer may begin after the frame. With silence
        // over 0 to 99 and sound over 100 to 199, frame 50 gives the second segment, and frame 200
        // gives none. A frame of 0 or less gives the first segment with a stream.
        if (segment->getStream() && (frame <= 0 || segment->getEnd() - 1 >= frame))
            return segment;
    }
    return nullptr;
}

AClusterSegment* AudioCluster::nextSegment(AClusterSegment* segment) const
{
    if (!segment)
        return nullptr;
    std::lock_guard<FLock> guard(clusterLock_);
    CmLinkedListIterator it(segments_);
    bool passed = false;
    while (!it.isDone()) {
        AClusterSegment* each = segmentOf(it.next());
        if (passed && each->getStream())
            return each;
        // Set after the test above, so the given segment is never its own answer. A segment that
        // is not in this cluster, or has no sounding one after it, gives null.
        passed = passed || each == segment;
    }
    return nullptr;
}

void AudioCluster::collectSegments(AClusterSegmentsByStart& container, int64_t start, int64_t end) const
{
    std::lock_guard<FLock> guard(clusterLock_);
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        AClusterSegment* segment = segmentOf(it.next());
        // Ranges are half open: a segment over 100 to 200 does not touch a range from 200 to 300.
        // Silent segments are collected too.
        if (segment->getStart() < end && segment->getEnd() > start)
            container.add(segment);
    }
}

void AudioCluster::collectEvents(CmIDLinkedList& eventList, int64_t start, int64_t count)
{
    // The events are kept by reference in the list, which is why each one is released below after
    // it is added.
    eventList.setOwnershipMode(CmContainer::kModeShared);
    if (count <= 0)
        return;
    std::lock_guard<FLock> guard(clusterLock_);
    // Frames at the cluster's rate, given to the events in seconds.
    TTime frames(kDomainSamples, getSampleRate(), 0.0);
    const TTimeDomain seconds(kDomainSeconds);
    auto inSeconds = [&](int64_t value) {
        frames.setValue(double(value));
        return frames.convertInto(seconds);
    };
    const int64_t end = rangeEnd(start, count);
    // Nothing lies before frame 0: a range that begins earlier has its first sound later.
    int64_t current = std::max<int64_t>(start, 0);
    CmLinkedListIterator it(segments_);
    while (!it.isDone() && current < end) {
        AClusterSegment* segment = segmentOf(it.next());
        // Skips what ends before the range, and segments of zero length at the current frame.
        if (segment->getEnd() <= current)
            continue;
        const int64_t piece = std::min(segment->getEnd(), end) - current;
        // Example at 1000 Hz: a segment starting at 1000 with offset 500 and length 2000, asked
        // for 500 frames from 2000. The piece is 500 frames and the source frame is 500 + (2000 -
        // 1000) = 1500, so the event has time 0 s, offset 1.5 s and end 0.5 s.
        const int64_t source = segment->getOffset() + (current - segment->getStart());
        if (AudioStream* stream = segment->getStream()) {
            std::lock_guard<AudioStream> streamGuard(*stream);
            auto* event = new PAudioSegment(stream);
            // Time and end are relative to the start asked for, not to the cluster, while the
            // offset is a place in the substream.
            event->setTime(inSeconds(current - start));
            event->setOffset(inSeconds(source));
            event->setEnd(inSeconds(current + piece - start));
            eventList.add(event);
            event->release();
        }
        current += piece;
    }
}

// --- Opening and closing ------------------------------------------------------------------

bool AudioCluster::openInMode(int32_t openMode)
{
    std::lock_guard<FLock> guard(clusterLock_);
    CmLinkedListIterator it(substreams_);
    int32_t opened = 0;
    while (!it.isDone()) {
        if (!static_cast<AudioStream*>(it.next())->openInMode(openMode)) {
            // All or nothing: the ones opened before go back, in list order.
            CmLinkedListIterator back(substreams_);
            // Only the first opened substreams are closed; the one that failed is not among them.
            for (int32_t k = 0; k < opened; ++k)
                static_cast<AudioStream*>(back.next())->close();
            return false;
        }
        ++opened;
    }
    // Opening an already open cluster also moves its position back to frame 0.
    position_ = 0;
    openCount_ += 1;
    return true;
}

bool AudioCluster::close()
{
    std::lock_guard<FLock> guard(clusterLock_);
    // A close without an open would take the substreams' own counts below their opens.
    if (openCount_ < 1)
        return false;
    CmLinkedListIterator it(substreams_);
    while (!it.isDone())
        if (!static_cast<AudioStream*>(it.next())->close())
            return false;
    openCount_ -= 1;
    return true;
}

bool AudioCluster::create()
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioStream* first = getFirstSubstream();
    // Creation is refused for an open cluster and for more than one segment, since only the first
    // substream is created.
    if (openCount_ > 0 || segments_.getCount() > 1 || !first)
        return false;
    if (!first->create())
        return false;
    // The creation counts as one open, so that a later close passes the openCount_ test.
    openCount_ = 1;
    return true;
}

bool AudioCluster::closeAndDelete()
{
    std::lock_guard<FLock> guard(clusterLock_);
    // One failure does not stop the rest: the remaining files are still tried, and the result
    // tells whether all went. Substreams that are not audio files are left alone.
    bool all = true;
    CmLinkedListIterator it(substreams_);
    while (!it.isDone()) {
        auto* stream = static_cast<AudioStream*>(it.next());
        if (stream->isA("AudioFile") && !stream->closeAndDelete())
            all = false;
    }
    // Set to zero even after a failure, so that the destructor's closeCompletely does not close
    // the substreams again.
    openCount_ = 0;
    return all;
}

bool AudioCluster::setPath(FPath* path)
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioFile* file = getSingleAudioFile();
    bool wasMissing = false;
    if (file) {
        AClusterSegment* only = segments_.getCount() == 1 ? getSegmentAt(0) : nullptr;
        // Has to be worked out before the file gets its new path, because that can make the file
        // valid. It marks a single empty segment at offset 0 over a file that could not be used.
        wasMissing = only && only->getLength() == 0 && only->getOffset() == 0 && !file->isValid();
        file->setPath(path);
    }
    storePath(path);
    // The empty segment now takes the real length of the file that was found. wasMissing is true
    // only when there is a file, so the pointer is good here.
    if (wasMissing && file->isValid())
        getSegmentAt(0)->storeLength(file->getLength());
    return true;
}

void AudioCluster::setRecording(bool recording)
{
    AudioFile* file = getSingleAudioFile();
    if (!file)
        return;
    file->setRecording(recording);
    // The file may have grown during recording, so the first segment takes its final length when
    // recording stops.
    if (!recording) {
        std::lock_guard<FLock> guard(clusterLock_);
        if (AClusterSegment* first = getSegmentAt(0))
            first->storeLength(file->getLength());
    }
}

bool AudioCluster::isRecording() const
{
    AudioFile* file = getSingleAudioFile();
    return file && file->isRecording();
}

bool AudioCluster::isReadOnly() const
{
    // Several segments have no single place to write to; writeFrames refuses them too.
    if (segments_.getCount() > 1)
        return true;
    AudioFile* file = getSingleAudioFile();
    return file && file->isReadOnly();
}

// --- Format -------------------------------------------------------------------------------

int32_t AudioCluster::getFormatTag()
{
    // This getter and those below answer for the first substream, even when others have different
    // formats, and fall back to the base class when the list is empty. Reordering the substreams
    // can therefore change the cluster's format.
    AudioStream* first = getFirstSubstream();
    return first ? first->getFormatTag() : AudioStream::getFormatTag();
}

int32_t AudioCluster::getBytesPerFrame()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->getBytesPerFrame() : AudioStream::getBytesPerFrame();
}

int32_t AudioCluster::isBigEndian()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->isBigEndian() : AudioStream::isBigEndian();
}

int32_t AudioCluster::getNumChannels()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->getNumChannels() : AudioStream::getNumChannels();
}

double AudioCluster::getSampleRate()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->getSampleRate() : AudioStream::getSampleRate();
}

int32_t AudioCluster::getSampleType()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->getSampleType() : AudioStream::getSampleType();
}

int32_t AudioCluster::getBitsPerSample()
{
    AudioStream* first = getFirstSubstream();
    return first ? first->getBitsPerSample() : AudioStream::getBitsPerSample();
}

// Adds the segment lengths, silent ones included. In a contiguous row that is also the end of the
// last segment.
int64_t AudioCluster::getLength()
{
    std::lock_guard<FLock> guard(clusterLock_);
    int64_t length = 0;
    CmLinkedListIterator it(segments_);
    while (!it.isDone())
        length += segmentOf(it.next())->getLength();
    return length;
}

bool AudioCluster::setLength(int64_t frames)
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioStream* first = getFirstSubstream();
    // With several segments a new length would not say which of them to change, so only a single
    // one is accepted.
    if (segments_.getCount() != 1 || !first || frames < 0)
        return false;
    getSegmentAt(0)->storeLength(frames);
    return first->setLength(frames);
}

// --- Frames -------------------------------------------------------------------------------

uint8_t AudioCluster::silenceByte()
{
    // Unsigned 8-bit samples have their middle at 0x80; in the other formats a zero byte is taken
    // as silence.
    return getSampleType() == kSampleUnsigned && getBitsPerSample() == 8 ? 0x80 : 0;
}

// Fills the buffer from left to right: silence before frame 0, then segment after segment, then
// silence past the end. A read beyond the last segment therefore still returns the full count. The
// result is smaller only when the last substream runs out of data inside its segment.
int64_t AudioCluster::readFrames(int64_t count, void* buffer)
{
    if (count < 0 || (count > 0 && !buffer))
        return -1;
    std::lock_guard<FLock> guard(clusterLock_);
    const int64_t bpf = getBytesPerFrame();
    const uint8_t fill = silenceByte();
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t current = position_;
    int64_t done = 0;
    auto silence = [&](int64_t frames) {
        if (frames > 0)
            std::memset(out + done * bpf, fill, size_t(frames * bpf));
        done += frames;
        current += frames;
    };
    if (current < 0) {
        // From position -100 a read of 300 frames starts with 100 silent ones and goes on at frame
        // 0. A read of 50 is all silence and leaves the position at -50.
        silence(std::min(-current, count));
        if (done == count) {
            position_ += done;
            return done;
        }
    }
    // The index holds plain pointers to the segments, so it must be rebuilt whenever the list has
    // changed. While it is valid, reads need not walk the list.
    if (!readIndexValid_) {
        readIndex_.clear();
        readIndex_.reserve(size_t(segments_.getCount()));
        CmLinkedListIterator it(segments_);
        while (!it.isDone())
            readIndex_.push_back(segmentOf(it.next()));
        readIndexValid_ = true;
    }
    // Segments are contiguous, so their ends rise: the first one to read is found by halves.
    const size_t segmentCount = readIndex_.size();
    size_t index = size_t(std::partition_point(readIndex_.begin(), readIndex_.end(),
                                               [current](AClusterSegment* s) { return s->getEnd() <= current; }) -
                          readIndex_.begin());
    bool cutShort = false;
    for (; index < segmentCount && done < count; ++index) {
        AClusterSegment* segment = readIndex_[index];
        // The search gives a first segment that reaches past the current frame; this passes over
        // later segments of zero length.
        if (segment->getEnd() <= current)
            continue;
        const int64_t piece = std::min(segment->getEnd() - current, count - done);
        // A segment starting at 1000 with offset 500 has cluster frame 1200 at its substream's
        // frame 500 + 200 = 700.
        const int64_t source = segment->getOffset() + (current - segment->getStart());
        AudioStream* stream = segment->getStream();
        if (!stream) {
            silence(piece);
            continue;
        }
        int64_t got = -1;
        {
            // The substream's lock covers the accessor's retain and release as well.
            std::lock_guard<AudioStream> streamGuard(*stream);
            // The substream's frames arrive in the cluster's format, in their own byte order.
            AudioAccessor accessor(stream, 0, 0);
            if (!accessor.isOpen())
                return -1;
            accessor.takeFormatOf(*this, true);
            // The format has to be set before the position, since positions count in target
            // frames. With a 22050 Hz substream in a 44100 Hz cluster, source 1000 becomes the
            // substream's frame 500.
            accessor.setPosition(source);
            got = accessor.readFrames(piece, out + done * bpf);
        }
        if (got == piece) {
            done += got;
            current += got;
            continue;
        }
        // A short read is accepted only in the last segment, where shortening leaves no gap before
        // a following one. If a segment with offset 0 is read from frame 900 and 50 frames arrive,
        // its length becomes 900 - 0 + 50 = 950.
        if (index + 1 != segmentCount || got < 0)
            return -1;
        // The last file ends before its segment: the segment ends with the data.
        segment->setLength(source - segment->getOffset() + got);
        done += got;
        current += got;
        cutShort = true;
        break;
    }
    if (!cutShort && done < count)
        silence(count - done);
    // The failing returns above come before this line, so a failed read leaves the position where
    // it was.
    position_ += done;
    return done;
}

int64_t AudioCluster::writeFrames(int64_t count, const void* buffer)
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioStream* first = getFirstSubstream();
    if (segments_.getCount() != 1 || !first)
        return -1;
    AClusterSegment* segment = getSegmentAt(0);
    // Frames written at the cluster's position land at the file's: only a segment over the
    // first file from its frame 0 maps the two alike.
    if (segment->getStream() != first || segment->getOffset() != 0 || segment->getStart() != 0)
        return -1;
    // The file is positioned only when it is not already there, so consecutive writes go on
    // without a seek.
    if (first->getPosition() != position_ && first->setPosition(position_) != position_)
        return -1;
    const int64_t written = first->writeFrames(count, buffer);
    if (written <= 0)
        return written;
    position_ += written;
    // Writing past the end lengthens the segment: 200 frames written at 900 into a segment of 1000
    // make it 1100. Overwriting inside it keeps the length.
    if (segment->getLength() < position_)
        segment->storeLength(position_);
    return written;
}

// --- Validity -----------------------------------------------------------------------------

bool AudioCluster::isValid()
{
    std::lock_guard<FLock> guard(clusterLock_);
    CmLinkedListIterator streams(substreams_);
    while (!streams.isDone()) {
        auto* stream = static_cast<AudioStream*>(streams.next());
        // An invalid substream matters only when a segment uses it.
        if (!stream->isValid() && isReferenced(stream))
            return false;
    }
    const bool single = segments_.getCount() == 1;
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        AClusterSegment* segment = segmentOf(it.next());
        AudioStream* stream = segment->getStream();
        if (!stream)
            continue;
        const int64_t length = stream->getLength();
        if (segment->getOffset() + segment->getLength() <= length)
            continue;
        // A segment that starts at or past the file's end stays as stored: the project
        // writes it back as it read it, and the clip is what no longer fits its file.
        if (!single || length - segment->getOffset() <= 0)
            return false;
        segment->storeLength(length - segment->getOffset());
    }
    return true;
}

// Applies the length rule of isValid to the segments of one file, with the index counted as in
// getAudioFileAt.
bool AudioCluster::fixSegmentsOfFile(int32_t index)
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioFile* file = getAudioFileAt(index);
    if (!file || !file->isValid())
        return false;
    const bool single = segments_.getCount() == 1;
    const int64_t length = file->getLength();
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        AClusterSegment* segment = segmentOf(it.next());
        if (segment->getStream() != file || segment->getOffset() + segment->getLength() <= length)
            continue;
        if (!single || length - segment->getOffset() <= 0)
            return false;
        segment->storeLength(length - segment->getOffset());
    }
    return true;
}

// --- Comparison ---------------------------------------------------------------------------

bool AudioCluster::compareRange(const AudioCluster& other, int64_t start, int64_t count, bool exact) const
{
    // Frames before 0 hold nothing to compare: start -10 with count 30 becomes start 0 with count
    // 20.
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (count <= 0)
        return true;
    const int64_t end = rangeEnd(start, count);
    // Two clusters are locked in address order, so that two comparisons never wait on
    // each other.
    const AudioCluster* low = this < &other ? this : &other;
    const AudioCluster* high = this < &other ? &other : this;
    std::lock_guard<FLock> lowGuard(low->clusterLock_);
    std::lock_guard<FLock> highGuard(high->clusterLock_);
    CmLinkedListIterator mine(segments_);
    CmLinkedListIterator theirs(other.segments_);
    AClusterSegment* a = nullptr;
    AClusterSegment* b = nullptr;
    int64_t at = start;
    // Walks both rows at once and steps to the nearer segment end each time, so the cuts need not
    // agree. One segment over frames 0 to 200 equals two that cover 0 to 100 and 100 to 200 of the
    // same stream at matching offsets.
    while (at < end) {
        while (!a || a->getEnd() <= at) {
            a = mine.isDone() ? nullptr : segmentOf(mine.next());
            if (!a)
                break;
        }
        while (!b || b->getEnd() <= at) {
            b = theirs.isDone() ? nullptr : segmentOf(theirs.next());
            if (!b)
                break;
        }
        if (!a || !b)
            return !a && !b; // both end here, or one goes on where the other has nothing
        AudioStream* sa = a->getStream();
        AudioStream* sb = b->getStream();
        // Two silent stretches are equal whatever their offsets; silence against a stream is a
        // difference.
        if (sa || sb) {
            const bool same = sa == sb || (!exact && sa && sb && sa->isEqual(sb));
            // Both must play the same source frame at this point. At frame 100, a segment with
            // start 0 and offset 0 and one with start 100 and offset 100 both give 100.
            if (!same || a->getOffset() + (at - a->getStart()) != b->getOffset() + (at - b->getStart()))
                return false;
        }
        at = std::min(a->getEnd(), b->getEnd());
    }
    return true;
}

bool AudioCluster::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("AudioCluster"))
        return false;
    auto* cluster = static_cast<const AudioCluster*>(other);
    // The largest count covers both clusters to their ends, so one that is longer than the other
    // is not equal.
    return cluster == this || compareRange(*cluster, 0, std::numeric_limits<int64_t>::max(), false);
}

// --- Unused files -------------------------------------------------------------------------

void AudioCluster::releaseUnused()
{
    std::lock_guard<FLock> guard(clusterLock_);
    if (keepUnused_)
        return;
    std::vector<AudioStream*> collected;
    CmLinkedListIterator it(substreams_);
    bool first = true;
    while (!it.isDone()) {
        auto* stream = static_cast<AudioStream*>(it.next());
        // The first substream stays even when no segment uses it, because the cluster takes its
        // format from it. Unused streams are only noted here and removed after the walk, so the
        // list does not change under the iterator.
        if (!first && stream->isA("AudioFile") && !isReferenced(stream))
            collected.push_back(stream);
        first = false;
    }
    for (AudioStream* stream : collected) {
        // Only a file this program made and nothing else holds may go from disk.
        if (stream->getRetainCount() == 1 && stream->isFresh())
            stream->closeAndDelete();
        // Takes the stream out of this cluster whether or not its file was deleted.
        removeShared(substreams_, stream);
    }
}

// --- Persistence --------------------------------------------------------------------------

bool AudioCluster::write(FArchive& archive)
{
    std::lock_guard<FLock> guard(clusterLock_);
    // Substreams are stored before the segments that refer to them, and read expects this order.
    return AudioStream::write(archive) && substreams_.writeElements(archive) && segments_.writeElements(archive);
}

// Checks what the other methods take for granted. Starts must chain from 0, so a first segment of
// 100 frames must be followed by one starting at 100. Each stream must be the very object in the
// substream list, since segments hold no reference of their own. A cluster without segments
// passes.
bool AudioCluster::segmentsAreSound() const
{
    if (!allAre(segments_, "AClusterSegment") || !allAre(substreams_, "AudioStream"))
        return false;
    int64_t next = 0;
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        AClusterSegment* segment = segmentOf(it.next());
        if (segment->getStart() != next || !fitsFrames(next, segment->getLength()))
            return false;
        if (segment->getStream() && !substreams_.containsIdentical(segment->getStream()))
            return false;
        next = segment->getEnd();
    }
    return true;
}

// Runs only after segmentsAreSound has shown that the substream list holds each of these streams.
void AudioCluster::adoptLoadedStreams()
{
    CmLinkedListIterator it(segments_);
    while (!it.isDone())
        segmentOf(it.next())->adoptLoadedStream();
}

bool AudioCluster::read(FArchive& archive)
{
    // The old contents are closed and cleaned up first, while keepUnused_ still has the value that
    // applies to them; it is reset further down.
    closeCompletely();
    releaseUnused();
    std::lock_guard<FLock> guard(clusterLock_);
    emptyLists();
    position_ = 0;
    keepUnused_ = false;
    // A foreign element in either list is refused as soon as the list is in, before any
    // walk casts it.
    bool ok = AudioStream::read(archive) && substreams_.readElements(archive) &&
              substreams_.getOwnershipMode() == CmContainer::kModeShared && allAre(substreams_, "AudioStream") &&
              segments_.readElements(archive) && segments_.getOwnershipMode() == CmContainer::kModeOwned &&
              segmentsAreSound();
    if (!ok) {
        // The clip that holds this cluster would come back without its audio.
        archive.describeFailure("AudioCluster", "holds segments that do not follow one another from frame 0 "
                                                "over its own streams");
        archive.keepFailure();
        archive_support::markDamaged(archive);
        // Whatever was read goes the way its stored mode took it in.
        emptyLists();
        // Reading may have changed the ownership modes, so they are set back after emptying, which
        // leaves an empty cluster that can be used again.
        substreams_.setOwnershipMode(CmContainer::kModeShared);
        segments_.setOwnershipMode(CmContainer::kModeOwned);
        return false;
    }
    adoptLoadedStreams();
    segmentsChanged();
    return true;
}

bool AudioCluster::saveAttributes(FAttributes& attributes)
{
    std::lock_guard<FLock> guard(clusterLock_);
    AudioStream::saveAttributes(attributes);
    CmLinkedListIterator streams(substreams_);
    while (!streams.isDone())
        attributes.appendObject("Substreams", streams.next());
    CmLinkedListIterator it(segments_);
    while (!it.isDone())
        attributes.appendMember("Segments", it.next());
    return true;
}

bool AudioCluster::loadAttributes(FAttributes& attributes)
{
    closeCompletely();
    releaseUnused();
    std::lock_guard<FLock> guard(clusterLock_);
    emptyLists();
    position_ = 0;
    AudioStream::loadAttributes(attributes);
    // The tree answers a sub-tree or a memory stream with a reference of ours: it goes
    // back on every path, whatever the member turns out to be.
    CmObject* member = attributes.getObject("Substreams");
    const FAutoRelease heldMember(member && (member->isA("FAttributes") || member->isA("FMemoryStream")) ? member
                                                                                                      : nullptr);
    // The linked-list form hands over its references; the object-list form lends them.
    const bool handsOver = member && member->isA("CmLinkedList");
    // Substreams are a list of streams or nothing: anything else refuses the whole cluster,
    // as a stored cluster's read does.
    bool ok = !member || handsOver || member->isA("FObjectList");
    while (ok) {
        CmObject* object = attributes.getNextObject("Substreams");
        if (!object)
            break;
        // A handed-over reference is released at the end of each turn, after addShared has taken
        // the list's own; a lent object is not released.
        FAutoRelease handedOver(handsOver ? object : nullptr);
        ok = object->isA("AudioStream");
        if (ok)
            addShared(substreams_, static_cast<AudioStream*>(object));
    }
    while (FAttributes* tree = ok ? attributes.getNextAttributes("Segments") : nullptr) {
        // A local segment is filled first and cloned only when it loaded, so the list never
        // receives a half-read one. Its stream pointer is checked against the substreams once the
        // loop is done.
        AClusterSegment segment;
        ok = segment.loadAttributes(*tree);
        tree->release();
        if (!ok)
            break;
        segments_.add(segment.clone());
    }
    segmentsChanged();
    // A failure leaves the cluster empty and not partly loaded.
    if (!ok || !segmentsAreSound()) {
        emptyLists();
        return false;
    }
    return true;
}

void registerAudioClusterClasses()
{
    registerClass<AClusterSegment>(CmObject::classRecord(), &createDefaultInstance<AClusterSegment>);
    registerClass<AudioCluster>(AudioStream::classRecord(), &createDefaultInstance<AudioCluster>);
}

} // namespace lumetra
