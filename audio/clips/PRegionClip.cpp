/*
 * Stores region markers in binary and attribute form, and resolves a range of a clip's frames
 * either from such a marker or from fixed numbers. A range reads its marker anew at each call, so
 * later moves of the marker show at once. It holds a reference to the clip but none to the marker,
 * which therefore has to outlive its use here. The clip's own clipboard copy is built here too,
 * since it puts such a range on the clipboard.
 */
#include "audio/clips/PRegionClip.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/PPool.h"
#include "persistence/attributes/FAttributes.h"

#include <cmath>
#include <cstring>

namespace lumetra {

MRegionMarker::MRegionMarker(double start, double length, const char* name)
    : start_(start), length_(length), name_(name ? name : "")
{
}

MRegionMarker::MRegionMarker(const MRegionMarker& other)
    : MEvent(other), start_(other.start_), length_(other.length_), name_(other.name_), originTime_(other.originTime_)
{
}

bool MRegionMarker::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    CmStr name;
    // The origin keeps -1.0, meaning none, when the record is of version 0 and holds no such
    // field.
    double start = 0.0, length = 0.0, origin = -1.0;
    if (!stream || !name.read(archive) || !stream->readDouble(start) || !stream->readDouble(length))
        return false;
    if (archive.getStoredClassVersion("MRegionMarker") > 0 && !stream->readDouble(origin))
        return false;
    // A NaN or infinite time has no place in the clip's order of events.
    if (!std::isfinite(start) || !std::isfinite(length) || !std::isfinite(origin))
        return false;
    // Members change only after every value has been read and checked, so a short or non-finite
    // record leaves the marker as it was.
    name_ = std::move(name);
    start_ = start;
    length_ = length;
    originTime_ = origin;
    return archive.getError() == kArchiveNoError;
}

bool MRegionMarker::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !name_.write(archive) || !stream->writeDouble(start_) || !stream->writeDouble(length_) ||
        !stream->writeDouble(originTime_))
        return false;
    return archive.getError() == kArchiveNoError;
}

bool MRegionMarker::saveAttributes(FAttributes& attributes)
{
    // An empty name is stored too, so that it loads empty rather than not at all.
    attributes.setString("Name", name_.text(), true);
    attributes.setFloat("Start", start_);
    attributes.setFloat("Length", length_);
    attributes.setFloat("Origin", originTime_);
    return true;
}

bool MRegionMarker::loadAttributes(FAttributes& attributes)
{
    // The text itself, since an empty name is a name too; one longer than any stored text
    // is damage, not a region's name.
    if (const char* name = attributes.getCString("Name"); name && std::strlen(name) < size_t(CmStr::kMaxStoredLength))
        name_ = name;
    // A missing or non-finite attribute leaves its member at the present value, and loading still
    // succeeds.
    double value = 0.0;
    if (attributes.getDouble("Start", value) && std::isfinite(value))
        start_ = value;
    if (attributes.getDouble("Length", value) && std::isfinite(value))
        length_ = value;
    if (attributes.getDouble("Origin", value) && std::isfinite(value))
        originTime_ = value;
    return true;
}

PRegionClip::PRegionClip(PAudioClip* clip, MRegionMarker* region, int64_t start, int64_t length)
    : clip_(clip), region_(region), start_(start), length_(length)
{
    if (clip_)
        clip_->retain();
}

PRegionClip::PRegionClip(const PRegionClip& other)
    : FShared(other), clip_(other.clip_), region_(other.region_), start_(other.start_), length_(other.length_)
{
    if (clip_)
        clip_->retain();
}

PRegionClip::~PRegionClip()
{
    if (clip_)
        clip_->release();
}

// Start and length are truncated separately: a marker at 10.6 with length 5.6 gives start 10 and
// length 5, so the range ends at 15 although the marker ends at 16.2.
int64_t PRegionClip::getStart() const { return region_ ? int64_t(std::trunc(region_->getStart())) : start_; }

int64_t PRegionClip::getLength() const { return region_ ? int64_t(std::trunc(region_->getLength())) : length_; }

double PRegionClip::getOriginTime() const
{
    if (!region_)
        return clip_ ? clip_->getOriginTime() : 0.0;
    // Zero counts as a real origin; only negative values fall through to the clip.
    if (region_->getOriginTime() >= 0.0)
        return region_->getOriginTime();
    if (!clip_)
        return 0.0;
    // The marker's start is in the clip's domain and must become seconds before the sum: with an
    // origin of 2.0 s, frame 88200 at 44100 frames per second gives 4.0.
    return clip_->getOriginTime() + clip_->getDomain().convertValue(region_->getStart(), TTimeDomain(kDomainSeconds));
}

bool PRegionClip::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("PRegionClip"))
        return false;
    const auto* theirs = static_cast<const PRegionClip*>(other);
    if (theirs->clip_ != clip_)
        return false;
    if (region_ && theirs->region_)
        return region_ == theirs->region_;
    // Also reached when just one side has a marker: one at 100.7 with length 50.2 equals the plain
    // numbers 100 and 50.
    return getLength() == theirs->getLength() && getStart() == theirs->getStart();
}

bool PAudioClip::copyRangeToClipboard(int64_t first, int64_t count)
{
    // Tested before the clipboard is emptied, so an empty range leaves the former contents in
    // place.
    if (count <= 0)
        return false;
    UClipboard& clipboard = UClipboard::getClipboard();
    clipboard.removeAllItems();
    auto* region = new PRegionClip(this, nullptr, first, count);
    clipboard.addItem(region);
    region->release();
    // Without audio, or when no cluster results, the clipboard carries the range alone and the
    // copy still counts as done.
    if (AudioCluster* range = audio_ ? audio_->createRangeCluster(first, count) : nullptr) {
        range->setDetached(true);
        clipboard.addItem(range);
        range->release();
    }
    return true;
}

void registerRegionClipClasses()
{
    registerClass<MRegionMarker>(MEvent::classRecord(), &createDefaultInstance<MRegionMarker>,
                                 MRegionMarker::kClassVersion);
    // A stored clip's event list holds its regions.
    PPool::registerMediaClass("MRegionMarker");
    registerClass<PRegionClip>(FShared::classRecord(), &createDefaultInstance<PRegionClip>, 0);
}

} // namespace lumetra
