#include "midi/numeric/NumericHelpers.h"

#include <cmath>

namespace lumetra {

bool isNearlyEqual(double a, double b, double tolerance) { return a == b || std::fabs(a - b) < tolerance; }

} // namespace lumetra
