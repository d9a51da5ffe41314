#include "audio/processing/transforms/MWindowFilter.h"

#include "foundation/object/FClass.h"

#include <cmath>

namespace lumetra {

MWindowFilter::MWindowFilter() { fillTable(size_); }

bool MWindowFilter::fillTable(int32_t size)
{
    table_.clear();
    if (size < 0)
        return false;
    table_.assign(size_t(size), 0.0f);
    // A type without a formula leaves silence, never stale or uninitialised values.
    if (type_ < kRectangular || type_ > kBlackmanHarris)
        return false;
    if (size == 0)
        return true;
    // One point has no span to taper over (D = 0): it passes unchanged.
    if (size == 1 || type_ == kRectangular) {
        std::fill(table_.begin(), table_.end(), 1.0f);
        return true;
    }
    const int32_t span = size - 1;
    // The angle advances by a single-precision step, as the tables were always
    // computed.
    const float step = float(6.283185307179586 / double(span));
    const double half = double(span) * 0.5;
    for (int32_t n = 0; n < size; ++n) {
        const double angle = double(step * float(n));
        double value = 0.0;
        switch (type_) {
        case kHamming:
            value = 0.54 - 0.46 * std::cos(angle);
            break;
        case kHann:
            value = 0.5 - 0.5 * std::cos(angle);
            break;
        case kTriangular:
            value = 1.0 - std::fabs(double(n) - half) / half;
            break;
        case kBlackman:
            value = 0.42 - 0.5 * std::cos(angle) + 0.08 * std::cos(2.0 * angle);
            break;
        case kBlackmanHarris:
            value =
                0.35875 - 0.48829 * std::cos(angle) + 0.14128 * std::cos(2.0 * angle) - 0.01168 * std::cos(3.0 * angle);
            break;
        default:
            break;
        }
        table_[size_t(n)] = float(value);
    }
    return true;
}

void registerWindowFilterClasses()
{
    registerClass<MWindowFilter>(CmObject::classRecord(), &createDefaultInstance<MWindowFilter>);
}

} // namespace lumetra
