/*
 * Stores and tracks the fades of audio events: a length whose curve exists while it is above 0, a
 * flag saying that a render is due, and a count of renders asked for. Setting a length raises the
 * flag, updateRenderState settles it against the rendered audio, and render counts a request while
 * it is up. A crossfade stores no length: it works it out from the two events it joins, and it
 * holds a reference on the later one.
 */
#include "project/tracks/audio/MFade.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "project/tracks/audio/MAudioEvent.h"

#include <cmath>

namespace lumetra {

// The copy starts without an owner, so whoever places it must call setOwner; its request and
// cancel counts start at 0.
MFade::MFade(const MFade& other)
    : FShared(other), owner_(nullptr), length_(other.length_), hasCurve_(other.hasCurve_),
      needsRender_(other.needsRender_)
{
}

bool MFade::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    double length = 0.0;
    // Reading into a local leaves the fade as it was when the stream is missing or ends early, or
    // when the value is NaN, infinite or negative.
    if (!stream || !stream->readDouble(length) || !std::isfinite(length) || length < 0.0)
        return false;
    length_ = length;
    hasCurve_ = length > 0.0;
    return true;
}

bool MFade::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeDouble(getLength());
}

void MFade::setLength(double length)
{
    // The negated comparison also catches NaN, so NaN, infinite and negative lengths all become 0
    // and drop the curve.
    if (!(length > 0.0) || !std::isfinite(length))
        length = 0.0;
    needsRender_ = true;
    length_ = length;
    hasCurve_ = length > 0.0;
}

void MFade::updateRenderState(MFadeTarget*)
{
    const bool rendered = getRenderedClip() != nullptr;
    needsRender_ = (getLength() > 0.0) != rendered;
}

void MFade::render(MFadeTarget*)
{
    if (needsRender_)
        ++renderRequests_;
}

MCrossFade::MCrossFade(MAudioEvent* next) : next_(next)
{
    if (next_)
        next_->retain();
}

MCrossFade::~MCrossFade()
{
    if (next_)
        next_->release();
}

bool MCrossFade::read(FArchive& archive)
{
    CmObject* object = archive.readSharedObject("MAudioEvent");
    auto* next = dynamic_cast<MAudioEvent*>(object);
    if (!next) {
        if (object)
            object->release();
        if (archive.getError() == kArchiveMissing)
            archive.setError(kArchiveNoError); // no later event stored
        return archive.getError() == kArchiveNoError;
    }
    if (next_)
        next_->release();
    next_ = next; // the archive's reference becomes ours
    return true;
}

bool MCrossFade::write(FArchive& archive) { return archive.writeSharedObject(next_); }

double MCrossFade::getLength(const MContext& context) const
{
    MAudioEvent* earlier = next_ ? next_->getPreviousPartner() : nullptr;
    if (!earlier)
        return 0.0;
    // Negative when there is a gap: an end at 2.0 and a start at 2.5 give -0.5.
    return context.eventEndToGlobal(earlier) - context.eventStartToGlobal(next_);
}

void MCrossFade::render(MEvent*, const MContext&)
{
    if (needsRender_)
        ++renderRequests_;
}

void registerFadeClasses()
{
    registerClass<MFade>(FShared::classRecord(), &createDefaultInstance<MFade>, MFade::kStoredVersion);
    registerClass<MFadeIn>(MFade::classRecord(), &createDefaultInstance<MFadeIn>, MFade::kStoredVersion);
    registerClass<MFadeOut>(MFade::classRecord(), &createDefaultInstance<MFadeOut>, MFade::kStoredVersion);
    registerClass<MCrossFade>(FShared::classRecord(), &createDefaultInstance<MCrossFade>, MCrossFade::kStoredVersion);
}

} // namespace lumetra
