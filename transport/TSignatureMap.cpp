/*
 * Keeps one time signature for the whole tick line and converts between ticks and bar, beat and
 * tick. Numbers from setSignature, read and loadAttributes pass through assignChecked, which
 * stores the signature complete or not at all, while the constructor replaces a bad pair. The
 * lengths the conversions divide by thus come from a checked numerator and denominator.
 */
#include "transport/TSignatureMap.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"

#include <algorithm>

namespace lumetra {

TSignatureMap::TSignatureMap(int16_t numerator, int16_t denominator)
{
    // One bad number replaces the pair: 7/5 becomes 4/4, not 7/4.
    if (!isSignature(numerator, denominator))
        numerator = denominator = 4;
    numerator_ = numerator;
    denominator_ = denominator;
}

bool TSignatureMap::isSignature(int32_t numerator, int32_t denominator)
{
    // A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4, so 6 is
    // refused.
    bool powerOfTwo = denominator >= 1 && denominator <= 64 && (denominator & (denominator - 1)) == 0;
    return numerator >= 1 && numerator <= kMaxNumerator && powerOfTwo;
}

bool TSignatureMap::getBarPosition(int32_t ticks, TBarPosition& position) const
{
    if (!hasSignature_)
        return false;
    // Division truncates toward zero, so a negative remainder needs one bar less. With bars of
    // 1920 ticks and beats of 480, tick -1 gives bar 0 at first, then bar -1 starting at -1920,
    // with 1919 ticks within: beat 3, tick 479.
    int64_t bar = ticks / barTicks();
    if (ticks % barTicks() < 0)
        --bar; // bars before the signature count negative
    int64_t barStart = bar * barTicks();
    int32_t within = static_cast<int32_t>(ticks - barStart);
    // The bar holding the lowest ticks can start below the 32-bit range, so only the reported
    // start is clamped; `within` comes from the unclamped one.
    position.barStart = static_cast<int32_t>(std::max<int64_t>(barStart, INT32_MIN));
    position.nextChange = INT32_MAX;
    position.bar = static_cast<int32_t>(bar);
    position.beat = within / beatTicks();
    position.tickInBeat = within % beatTicks();
    position.signaturePosition = 0;
    position.numerator = numerator_;
    position.denominator = denominator_;
    return true;
}

int32_t TSignatureMap::barPositionToTicks(int32_t bar, int32_t beat, int32_t tickInBeat) const
{
    if (!hasSignature_)
        return 0;
    // Beat and tick are not limited to their bar; an excess runs on into later bars. The sum is
    // 64-bit so that the clamp sees the true value.
    int64_t ticks = int64_t{bar} * barTicks() + int64_t{beat} * beatTicks() + tickInBeat;
    return static_cast<int32_t>(std::clamp<int64_t>(ticks, INT32_MIN, INT32_MAX));
}

// The position is ignored: the new signature holds for the whole line, and the map has a signature
// from here on.
bool TSignatureMap::setSignature(int32_t, int16_t numerator, int16_t denominator)
{
    return assignChecked(true, numerator, denominator);
}

// Takes 32-bit numbers so that the check comes before the narrowing; 65540 cut to 16 bits would
// pass as 4.
bool TSignatureMap::assignChecked(bool has, int32_t numerator, int32_t denominator)
{
    if (!isSignature(numerator, denominator))
        return false;
    hasSignature_ = has;
    numerator_ = static_cast<int16_t>(numerator);
    denominator_ = static_cast<int16_t>(denominator);
    return true;
}

// Stored form: whether a signature exists, numerator, denominator.
bool TSignatureMap::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeBool(hasSignature_) && stream->writeInt16(numerator_) &&
           stream->writeInt16(denominator_);
}

bool TSignatureMap::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    bool has;
    int16_t numerator, denominator;
    if (!stream || !stream->readBool(has) || !stream->readInt16(numerator) ||
        !stream->readInt16(denominator))
        return false;
    // Stored numbers must be valid even when the flag says there is no signature.
    return assignChecked(has, numerator, denominator);
}

bool TSignatureMap::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Has Signature", hasSignature_ ? 1 : 0);
    attributes.setInt("Numerator", numerator_);
    attributes.setInt("Denominator", denominator_);
    return true;
}

bool TSignatureMap::loadAttributes(FAttributes& attributes)
{
    // The 1 stands for a record without this key; the other two keys are required.
    int64_t has = 1, numerator, denominator;
    attributes.getInt64("Has Signature", has);
    if (!attributes.getInt64("Numerator", numerator) || !attributes.getInt64("Denominator", denominator))
        return false;
    // Keeps the casts below from cutting a large number to a valid one. Zero passes here and is
    // refused by assignChecked.
    if (numerator > INT16_MAX || numerator < 0 || denominator > INT16_MAX || denominator < 0)
        return false;
    return assignChecked(has != 0, static_cast<int32_t>(numerator), static_cast<int32_t>(denominator));
}

void registerSignatureMapClasses()
{
    registerClass<TSignatureMap>(FThreadShared::classRecord(),
                                 &createDefaultInstance<TSignatureMap>,
                                 TSignatureMap::kStoredVersion);
}

} // namespace lumetra
