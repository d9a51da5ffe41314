#pragma once
// A value held between two bounds. Defined for bounds in either order (std::clamp is not):
// below the minimum it is the minimum, else above the maximum it is the maximum.

namespace lumetra {

inline double clampValue(double minimum, double maximum, double value)
{
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

} // namespace lumetra
