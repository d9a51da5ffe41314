/*
 * Holds the flags, length and four curves of an automatic fade setting and moves them between
 * copies, archives, attribute sets and the stored defaults. Each curve slot owns one reference or
 * is null, and after construction the slots change through adopt, which takes over the reference
 * it is given. Binary records identify the curves by position, attributes by the names in
 * kCurveNames, so the order of the Curve enum is part of the stored form.
 */
#include "audio/fades/MAutoFadeSetting.h"

#include "audio/fades/MInterpolator.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

const char* const MAutoFadeSetting::kCurveNames[kCurveCount] = {"FadeIn Curve", "FadeOut Curve",
                                                                "Crossfade In Curve", "Crossfade Out Curve"};

MAutoFadeSetting::MAutoFadeSetting(const MAutoFadeSetting& other)
    : FShared(other), flags_(other.flags_), fadeLength_(other.fadeLength_)
{
    for (int32_t i = 0; i < kCurveCount; ++i)
        curves_[i] = other.curves_[i] ? static_cast<MInterpolator*>(other.curves_[i]->clone()) : nullptr;
}

MAutoFadeSetting::~MAutoFadeSetting()
{
    for (MInterpolator*& curve : curves_)
        if (curve)
            curve->release();
}

void MAutoFadeSetting::adopt(int32_t which, MInterpolator* curve)
{
    // Without this test the current curve could be destroyed by the release below and then stored
    // again.
    if (curves_[which] == curve)
        return;
    if (curves_[which])
        curves_[which]->release();
    curves_[which] = curve;
}

bool MAutoFadeSetting::isEqual(const CmObject* other) const
{
    if (!other || !other->isA("MAutoFadeSetting"))
        return false;
    auto* setting = static_cast<const MAutoFadeSetting*>(other);
    if (flags_ != setting->flags_ || fadeLength_ != setting->fadeLength_)
        return false;
    for (int32_t i = 0; i < kCurveCount; ++i) {
        const MInterpolator* mine = curves_[i];
        const MInterpolator* theirs = setting->curves_[i];
        // The two negations differ when exactly one side has a curve. Past this test a curve in
        // mine means there is one in theirs too.
        if (!mine != !theirs)
            return false;
        if (mine && !mine->isEqual(theirs))
            return false;
    }
    return true;
}

bool MAutoFadeSetting::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt16(flags_) || !stream->writeDouble(fadeLength_))
        return false;
    // Empty slots are written as well, because read takes four records by position and would
    // otherwise put a curve in the wrong slot.
    for (MInterpolator* curve : curves_)
        if (!archive.writeObject(curve, true))
            return false;
    return archive.getError() == kArchiveNoError;
}

bool MAutoFadeSetting::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->readInt16(flags_) || !stream->readDouble(fadeLength_))
        return false;
    for (int32_t i = 0; i < kCurveCount; ++i) {
        CmObject* object = archive.readObject("MInterpolator", true);
        auto* curve = dynamic_cast<MInterpolator*>(object);
        if (object && !curve)
            object->release();
        // The slot takes the reference before the error test, so a curve that arrived along with
        // an error is still released by the destructor. An object of another class leaves the slot
        // empty.
        adopt(i, curve);
        if (archive.getError() != kArchiveNoError)
            return false;
    }
    return true;
}

bool MAutoFadeSetting::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Flags", flags_);
    attributes.setFloat("Fade Length", fadeLength_);
    for (int32_t i = 0; i < kCurveCount; ++i)
        if (curves_[i])
            attributes.setObject(kCurveNames[i], curves_[i]);
    return true;
}

bool MAutoFadeSetting::loadAttributes(FAttributes& attributes)
{
    attributes.getInt16("Flags", flags_);
    attributes.getDouble("Fade Length", fadeLength_);
    for (int32_t i = 0; i < kCurveCount; ++i) {
        auto* curve = dynamic_cast<MInterpolator*>(attributes.getObject(kCurveNames[i], "MInterpolator"));
        // The attributes lend the curve while adopt takes over a reference, hence the retain. The
        // curve already in the slot is skipped, since adopt would return early and leave that
        // extra reference without an owner.
        if (curve && curve != curves_[i]) {
            curve->retain();
            adopt(i, curve);
        }
    }
    return true;
}

bool MAutoFadeSetting::storeAsDefault() const
{
    // All four slots are checked before the clone is made, so a refusal leaves the stored default
    // untouched.
    for (const MInterpolator* curve : curves_)
        if (!curve)
            return false;
    return FDefaultPool::setObject(kDefaultsSection, kDefaultsKey, clone(), 0);
}

void registerAutoFadeSettingClasses()
{
    registerClass<MAutoFadeSetting>(FShared::classRecord(), &createDefaultInstance<MAutoFadeSetting>, 0);
    // The stored default and the curves it holds come back from the settings file.
    for (const char* name : {"MAutoFadeSetting", "MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator",
                             "MPowerInterpolator", "MSpline", "MFramedSpline", "MEqualPowerInterpolator"})
        FDefaultPool::allowObjectClass(name);
}

} // namespace lumetra
