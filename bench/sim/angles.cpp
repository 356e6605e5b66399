/*
 * Angles are reduced by fmod and one added turn; wrap180 shifts wrap360 by half a turn, so 180
 * becomes -180.
 */
#include "bench/sim/angles.h"

#include <cmath>

namespace bench::sim {

double wrap360(double deg) {
    if (deg >= 0.0 && deg < 360.0) return deg;  // most angles already are
    if (!std::isfinite(deg)) return 0.0;
    double r = std::fmod(deg, 360.0);
    if (r < 0.0) r += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360.
    return r >= 360.0 ? 0.0 : r;
}

double wrap180(double deg) {
    double r = wrap360(deg + 180.0) - 180.0;
    return r;
}

}  // namespace bench::sim
