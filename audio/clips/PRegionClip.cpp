#include "audio/clips/PRegionClip.h"

#include "audio/clips/PAudioClip.h"
#include "audio/files/streams/AudioCluster.h"
#include "foundation/misc/UClipboard.h"
#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

MRegionMarker::MRegionMarker(double start, double length, const char* name)
    : start_(start), length_(length), name_(name ? name : "")
{
}

MRegionMarker::MRegionMarker(const MRegionMarker& other)
    : MEvent(other), start_(other.start_), length_(other.length_), name_(other.name_), originTime_(other.originTime_)
{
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

int64_t PRegionClip::getStart() const { return region_ ? int64_t(std::trunc(region_->getStart())) : start_; }

int64_t PRegionClip::getLength() const { return region_ ? int64_t(std::trunc(region_->getLength())) : length_; }

double PRegionClip::getOriginTime() const
{
    if (!region_)
        return clip_ ? clip_->getOriginTime() : 0.0;
    if (region_->getOriginTime() >= 0.0)
        return region_->getOriginTime();
    if (!clip_)
        return 0.0;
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
    return getLength() == theirs->getLength() && getStart() == theirs->getStart();
}

bool PAudioClip::copyRangeToClipboard(int64_t first, int64_t count)
{
    if (count <= 0)
        return false;
    UClipboard& clipboard = UClipboard::getClipboard();
    clipboard.removeAllItems();
    auto* region = new PRegionClip(this, nullptr, first, count);
    clipboard.addItem(region);
    region->release();
    if (AudioCluster* range = audio_ ? audio_->createRangeCluster(first, count) : nullptr) {
        range->setDetached(true);
        clipboard.addItem(range);
        range->release();
    }
    return true;
}

void registerRegionClipClasses()
{
    registerClass<MRegionMarker>(MEvent::classRecord(), &createDefaultInstance<MRegionMarker>, 0);
    registerClass<PRegionClip>(FShared::classRecord(), &createDefaultInstance<PRegionClip>, 0);
}

} // namespace lumetra
