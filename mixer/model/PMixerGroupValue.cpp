/*
 * Holds an integer together with its position on a scale shared by a mixer group, and keeps the
 * two in step from either side. setValue limits the number and derives the scale through scaleOf;
 * setScale stores the scale and derives the number through valueOf. Both end in changed(). Reading
 * a stream or attributes puts the stored scale and ratio in place first and then calls setValue,
 * in that order, because setValue replaces the scale when the number differs.
 */
#include "mixer/model/PMixerGroupValue.h"

#include <cmath>
#include <limits>

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

PMixerGroupValue::PMixerGroupValue(int32_t min, int32_t max) : UIntValue(min, max) {}

void PMixerGroupValue::getString(CmStr& text) const
{
    if (value_ < 0)
        text = tr("Off");
    else
        UIntValue::getString(text);
}

CmObject* PMixerGroupValue::clone() const
{
    auto* copy = new PMixerGroupValue(min_, max_);
    copy->copyGroupFields(*this);
    return copy;
}

void PMixerGroupValue::copyGroupFields(const PMixerGroupValue& other)
{
    // Assigned directly, not through setValue, so a scale that differs from scaleOf(value_) is
    // copied as it is.
    flags_ = other.flags_;
    setOwner(other.getOwner(), other.getTag());
    min_ = other.min_;
    max_ = other.max_;
    value_ = other.value_;
    scale_ = other.scale_;
    ratio_ = other.ratio_;
}

int32_t PMixerGroupValue::tenth() const
{
    // Integer arithmetic, truncated toward zero; 64 bits so that no range overflows.
    return int32_t((int64_t(max_) - min_) / 10);
}

double PMixerGroupValue::scaleOf(int32_t value) const
{
    const double t = tenth();
    // For 0..100 the tenth is 10: 0 gives 10 / -90, about -0.11, and 100 gives 110 / -90, about
    // -1.22. The larger number has the lower scale.
    return (t + double(value) - min_) / (t + double(min_) - max_);
}

int32_t PMixerGroupValue::valueOf(double scale) const
{
    const double number = scale * (double(tenth()) + min_ - max_) + min_ - tenth();
    // A scale that is not a number stands for no position: the minimum.
    if (std::isnan(number))
        return min_;
    // Clamped while still a double, because converting a double outside the int32 range is
    // undefined.
    if (number <= double(min_))
        return min_;
    if (number >= double(max_))
        return max_;
    return limit(int32_t(number));
}

void PMixerGroupValue::setValue(int32_t value)
{
    value = limit(value);
    if (value == value_)
        return;
    value_ = value;
    scale_ = scaleOf(value);
    changed(kHintChanged);
}

void PMixerGroupValue::setScale(double scale)
{
    scale_ = scale;
    value_ = valueOf(scale);
    changed(kHintChanged);
}

bool PMixerGroupValue::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(value_) && stream->writeDouble(scale_) && stream->writeDouble(ratio_) &&
           archive.getError() == kArchiveNoError;
}

bool PMixerGroupValue::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t value = 0;
    double scale = 0.0;
    double ratio = 1.0;
    // Read into locals first, so a short record leaves the members unchanged.
    if (!stream || !stream->readInt32(value) || !stream->readDouble(scale) || !stream->readDouble(ratio))
        return false;
    scale_ = scale;
    ratio_ = ratio;
    setValue(value);
    return true;
}

bool PMixerGroupValue::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("Value", value_) && attributes.setFloat("Scale", scale_) &&
           attributes.setFloat("Ratio", ratio_);
}

bool PMixerGroupValue::loadAttributes(FAttributes& attributes)
{
    int64_t number = value_;
    attributes.getInt64("Value", number);
    double real = 0.0;
    if (attributes.getDouble("Scale", real))
        scale_ = real;
    if (attributes.getDouble("Ratio", real))
        ratio_ = real;
    // Limited before the cast: 2^40 would otherwise lose its high bits and become 0.
    if (number > std::numeric_limits<int32_t>::max())
        number = std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        number = std::numeric_limits<int32_t>::min();
    setValue(int32_t(number));
    return true;
}

void registerMixerGroupValueClasses()
{
    registerClass<PMixerGroupValue>(UIntValue::classRecord(), &createDefaultInstance<PMixerGroupValue>);
}

} // namespace lumetra
