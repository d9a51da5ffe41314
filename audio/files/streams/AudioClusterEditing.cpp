// The range edits of AudioCluster: they change segment lists, never files. Each takes the
// cluster's lock, so that a reader on another thread sees the list before or after an edit,
// never in between.
#include "audio/files/streams/AudioCluster.h"

#include "audio/files/streams/AudioFile.h"
#include "persistence/files/FPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace lumetra {

namespace {

// At most nine trailing digits make a number; longer runs stay part of the stem, because
// their value would not fit the number.
constexpr int32_t kMaxNumberDigits = 9;

// The base name split into its stem and trailing number; false without a number.
bool splitNumbered(const CmStr& base, CmStr& stem, int64_t& number)
{
    const int32_t length = base.length();
    int32_t digits = 0;
    while (digits < length && base[length - 1 - digits] >= '0' && base[length - 1 - digits] <= '9')
        ++digits;
    stem = base;
    if (digits == 0 || digits > kMaxNumberDigits)
        return false;
    number = 0;
    for (int32_t k = length - digits; k < length; ++k)
        number = number * 10 + (base[k] - '0');
    stem.setLength(length - digits);
    return true;
}

} // namespace

std::vector<AClusterSegment*> AudioCluster::takeSegments()
{
    std::vector<AClusterSegment*> taken;
    taken.reserve(size_t(segments_.getCount()));
    segmentsChanged();
    while (CmObject* segment = segments_.removeFirst())
        taken.push_back(static_cast<AClusterSegment*>(segment));
    return taken;
}

void AudioCluster::putSegments(std::vector<AClusterSegment*>& segments)
{
    for (AClusterSegment* segment : segments)
        segments_.addLast(segment);
    segments.clear();
    segmentsChanged();
}

void AudioCluster::addSubstreamOpened(AudioStream* stream)
{
    if (!stream || substreams_.containsIdentical(stream))
        return;
    addShared(substreams_, stream);
    // The new substream is open as often as the cluster, so that its closes balance.
    for (int32_t k = 0; k < openCount_; ++k)
        stream->openInMode(kAudioOpenRead);
}

// --- copyRange ----------------------------------------------------------------------------

AudioCluster* AudioCluster::copyRange(int64_t start, int64_t count)
{
    std::lock_guard<FLock> guard(clusterLock_);
    return copyRangeLocked(start, count);
}

AudioCluster* AudioCluster::copyRangeLocked(int64_t start, int64_t count)
{
    if (start < 0 || count <= 0)
        return nullptr;
    const int64_t end = rangeEnd(start, count);
    auto* copy = new AudioCluster();
    if (AudioStream* first = getFirstSubstream())
        copy->storePath(first->getPath());
    CmLinkedListIterator it(segments_);
    while (!it.isDone()) {
        auto* segment = static_cast<AClusterSegment*>(it.next());
        const int64_t from = std::max(segment->getStart(), start);
        const int64_t to = std::min(segment->getEnd(), end);
        if (from >= to)
            continue;
        copy->segments_.add(new AClusterSegment(segment->getStream(), segment->getOffset() + (from - segment->getStart()),
                                                from - start, to - from));
        if (AudioStream* stream = segment->getStream())
            if (!copy->substreams_.containsIdentical(stream))
                addShared(copy->substreams_, stream);
    }
    if (copy->segments_.isEmpty()) {
        copy->release();
        return nullptr;
    }
    return copy;
}

// --- removeRange --------------------------------------------------------------------------

bool AudioCluster::removeRange(int64_t start, int64_t count)
{
    std::lock_guard<FLock> guard(clusterLock_);
    return removeRangeLocked(start, count);
}

bool AudioCluster::removeRangeLocked(int64_t start, int64_t count)
{
    if (start < 0 || count < 0)
        return false;
    const int64_t length = getLength();
    if (count == 0 || start >= length)
        return true;
    const int64_t end = rangeEnd(start, count);
    if (start == 0 && end >= length) {
        segmentsChanged();
        segments_.removeAll();
        segments_.add(new AClusterSegment());
        return true;
    }
    std::vector<AClusterSegment*> kept;
    for (AClusterSegment* segment : takeSegments()) {
        const int64_t from = segment->getStart();
        const int64_t to = segment->getEnd();
        if (to <= start) {
            kept.push_back(segment);
        } else if (from >= end) {
            segment->setStart(from - count);
            kept.push_back(segment);
        } else {
            // The segment overlaps the range: its part before stays, its part after moves
            // to the range start; a segment around the range is split into both.
            AClusterSegment* after = nullptr;
            if (to > end)
                after = new AClusterSegment(segment->getStream(), segment->getOffset() + (end - from), start, to - end);
            if (from < start) {
                segment->storeLength(start - from);
                kept.push_back(segment);
            } else {
                segment->release();
            }
            if (after)
                kept.push_back(after);
        }
    }
    putSegments(kept);
    mergeSegmentsLocked();
    return true;
}

// --- insertRange --------------------------------------------------------------------------

bool AudioCluster::piecesOf(AudioCluster* source, int64_t start, int64_t count, std::vector<AClusterSegment*>& pieces)
{
    if (!source) {
        pieces.push_back(new AClusterSegment(nullptr, 0, start, count));
        return true;
    }
    std::lock_guard<FLock> guard(source->clusterLock_);
    if (source->getLength() < count)
        return false;
    int64_t covered = 0;
    CmLinkedListIterator it(source->segments_);
    while (!it.isDone() && covered < count) {
        auto* segment = static_cast<AClusterSegment*>(it.next());
        const int64_t length = std::min(segment->getLength(), count - covered);
        if (length <= 0)
            continue;
        pieces.push_back(new AClusterSegment(segment->getStream(), segment->getOffset(), start + covered, length));
        covered += length;
    }
    return true;
}

bool AudioCluster::insertRange(int64_t start, int64_t count, AudioCluster* source)
{
    if (start < 0 || count < 0)
        return false;
    if (count == 0)
        return true;
    std::vector<AClusterSegment*> pieces;
    // The source's segments are taken before this cluster is locked, so no edit holds two
    // clusters' locks at once.
    if (!piecesOf(source, start, count, pieces))
        return false;
    std::lock_guard<FLock> guard(clusterLock_);
    return insertPiecesLocked(start, count, pieces);
}

bool AudioCluster::insertPiecesLocked(int64_t start, int64_t count, std::vector<AClusterSegment*>& pieces)
{
    const int64_t length = getLength();
    std::vector<AClusterSegment*> segments = takeSegments();
    size_t at = segments.size();
    if (start >= length) {
        // The empty placeholder goes; a gap up to start is silence.
        std::vector<AClusterSegment*> kept;
        for (AClusterSegment* segment : segments) {
            if (segment->getLength() <= 0)
                segment->release();
            else
                kept.push_back(segment);
        }
        segments.swap(kept);
        if (start > length)
            segments.push_back(new AClusterSegment(nullptr, 0, length, start - length));
        at = segments.size();
    } else {
        bool found = start == 0;
        at = 0;
        for (size_t k = 0; k < segments.size() && !found; ++k) {
            AClusterSegment* segment = segments[k];
            if (segment->getEnd() == start) {
                at = k + 1;
                found = true;
            } else if (segment->getStart() < start && segment->getEnd() > start) {
                auto* tail = new AClusterSegment(segment->getStream(),
                                                 segment->getOffset() + (start - segment->getStart()), start,
                                                 segment->getEnd() - start);
                segment->storeLength(start - segment->getStart());
                segments.insert(segments.begin() + std::ptrdiff_t(k + 1), tail);
                at = k + 1;
                found = true;
            }
        }
        if (!found) {
            putSegments(segments);
            for (AClusterSegment* piece : pieces)
                piece->release();
            pieces.clear();
            return false;
        }
        for (size_t k = at; k < segments.size(); ++k)
            segments[k]->setStart(segments[k]->getStart() + count);
    }
    for (AClusterSegment* piece : pieces)
        addSubstreamOpened(piece->getStream());
    segments.insert(segments.begin() + std::ptrdiff_t(at), pieces.begin(), pieces.end());
    pieces.clear();
    putSegments(segments);
    mergeSegmentsLocked();
    return true;
}

// --- replaceRange and cutToSilence ---------------------------------------------------------

bool AudioCluster::replaceRange(int64_t start, int64_t count, AudioCluster* source)
{
    if (start < 0 || count < 0)
        return false;
    std::vector<AClusterSegment*> pieces;
    if (count > 0 && !piecesOf(source, start, count, pieces)) {
        // As the remove-then-insert it is, a source too short leaves the range removed.
        removeRange(start, count);
        return false;
    }
    std::lock_guard<FLock> guard(clusterLock_);
    if (!removeRangeLocked(start, count))
        return false;
    return count == 0 || insertPiecesLocked(start, count, pieces);
}

AudioCluster* AudioCluster::cutToSilence(int64_t start, int64_t count)
{
    std::lock_guard<FLock> guard(clusterLock_);
    const int64_t length = getLength();
    if (start < 0 || count <= 0 || start >= length)
        return nullptr;
    // The silence covers what the cluster has of the range, so its length stays.
    count = std::min(count, length - start);
    AudioCluster* copy = copyRangeLocked(start, count);
    if (!copy)
        return nullptr;
    std::vector<AClusterSegment*> silence{new AClusterSegment(nullptr, 0, start, count)};
    if (!removeRangeLocked(start, count) || !insertPiecesLocked(start, count, silence)) {
        copy->release();
        return nullptr;
    }
    return copy;
}

// --- mergeSegments ------------------------------------------------------------------------

void AudioCluster::mergeSegments()
{
    std::lock_guard<FLock> guard(clusterLock_);
    mergeSegmentsLocked();
}

void AudioCluster::mergeSegmentsLocked()
{
    std::vector<AClusterSegment*> merged;
    for (AClusterSegment* segment : takeSegments()) {
        if (segment->getLength() <= 0) {
            segment->release();
            continue;
        }
        if (!merged.empty()) {
            AClusterSegment* previous = merged.back();
            AudioStream* stream = segment->getStream();
            if (stream == previous->getStream() &&
                (!stream || segment->getOffset() == previous->getOffset() + previous->getLength())) {
                previous->storeLength(previous->getLength() + segment->getLength());
                segment->release();
                continue;
            }
        }
        merged.push_back(segment);
    }
    // An empty cluster still holds its one empty segment.
    if (merged.empty())
        merged.push_back(new AClusterSegment());
    putSegments(merged);
}

// --- createNumberedSibling ----------------------------------------------------------------

namespace {

constexpr int32_t kReserveAttempts = 1000;

// 1 when the name was free and is now an empty file of ours, 0 when something stands there
// already (a file, a folder or a link), -1 when the folder refuses. A path that is not a
// native one is left to the file system's create.
int32_t reserveName(FPath* path)
{
    auto* native = dynamic_cast<FNPath*>(path);
    if (!native)
        return 1;
    const int fd = ::open(native->nativePath().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? 0 : -1;
    ::close(fd);
    return 1;
}

} // namespace

AudioCluster* AudioCluster::createNumberedSibling(FPath* folder)
{
    FPath* own = getPath();
    if (!own || (folder && !folder->isFolder()))
        return nullptr;
    FPath* path = folder ? new FNPath(own->getName(), *folder, kPathFile) : static_cast<FPath*>(own->clone());
    const FFileType type = own->getFileType();
    path->setFileType(type);

    CmStr base;
    path->getBaseName(base);
    CmStr stem;
    int64_t number = 0;
    number = splitNumbered(base, stem, number) ? number + 1 : 1;
    {
        std::lock_guard<FLock> guard(clusterLock_);
        CmLinkedListIterator it(substreams_);
        while (!it.isDone()) {
            CmObject* object = it.next();
            if (!object->isA("AudioFile"))
                continue;
            FPath* other = static_cast<AudioFile*>(object)->getPath();
            if (!other || (folder && std::strcmp(other->getFolder(), path->getFolder()) != 0))
                continue;
            CmStr otherBase, otherStem;
            int64_t otherNumber = 0;
            other->getBaseName(otherBase);
            if (splitNumbered(otherBase, otherStem, otherNumber) && std::strcmp(otherStem.text(), stem.text()) == 0)
                number = std::max(number, otherNumber + 1);
        }
    }
    // The name is taken by an exclusive create that follows no link, so the new file is
    // always one of our own in that folder: an existing file, or a link planted under the
    // next name, moves the number on instead of being written through.
    bool reserved = false;
    for (int32_t attempt = 0; attempt < kReserveAttempts && !reserved; ++attempt, ++number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
        CmStr name = stem;
        name += digits;
        path->setName(name.text());
        // The name is a stem and a number now: the type's extension goes behind it without
        // cutting at a "." inside the stem.
        if (*type.getExtension())
            path->addExtension(false);
        path->makeUniqueName();
        const int32_t answer = reserveName(path);
        if (answer < 0)
            break;
        reserved = answer > 0;
    }
    if (!reserved) {
        path->release();
        return nullptr;
    }

    auto* sibling = new AudioCluster(path);
    AudioFile* file = sibling->getSingleAudioFile();
    if (AudioStream* first = getFirstSubstream())
        file->copyFormat(*first);
    sibling->getSegmentAt(0)->storeLength(0);
    if (!sibling->create()) {
        sibling->release();
        if (auto* native = dynamic_cast<FNPath*>(path))
            ::unlink(native->nativePath().c_str());
        path->release();
        return nullptr;
    }
    path->release();
    return sibling;
}

// --- assign -------------------------------------------------------------------------------

void AudioCluster::assign(AudioCluster& other)
{
    if (&other == this)
        return;
    // The other's lists are copied under its lock alone, so that no edit holds two
    // clusters' locks at once.
    CmLinkedList streams;
    streams.setOwnershipMode(CmContainer::kModeShared);
    CmLinkedList segments;
    segments.setOwnershipMode(CmContainer::kModeOwned);
    FPath* path = nullptr;
    {
        std::lock_guard<FLock> otherGuard(other.clusterLock_);
        addAllShared(streams, other.substreams_);
        cloneSegmentsOf(other.segments_, segments);
        path = other.getPath();
        if (path)
            path->retain();
    }
    closeCompletely();
    releaseUnused();
    std::lock_guard<FLock> guard(clusterLock_);
    emptyLists();
    position_ = 0;
    storePath(path);
    if (path)
        path->release();
    addAllShared(substreams_, streams);
    removeAllShared(streams);
    while (CmObject* segment = segments.removeFirst())
        segments_.addLast(segment);
    segmentsChanged();
}

} // namespace lumetra
