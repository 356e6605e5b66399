// Float to integer conversions that are defined for every input. C++ leaves the conversion of a
// float whose truncated value does not fit the integer type undefined (NaN and infinities never
// fit), so every place where the EHSI turns a float into an integer goes through these.
#pragma once

#include <cmath>
#include <cstdint>

// Rounding to whole degrees: added before truncating.
constexpr double kRoundingDeg = 0.5;

// Truncates toward zero. Returns false, leaving *result alone, when the value is not finite or
// its truncated value lies outside the int32_t range.
inline bool truncateToInt32(double value, int32_t* result) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    if (whole < -2147483648.0 || whole > 2147483647.0) return false;
    *result = static_cast<int32_t>(whole);
    return true;
}

// Truncates toward zero. Returns false, leaving *result alone, when the value is not finite or
// its truncated value lies outside 0 to 4294967295.
inline bool truncateToUint32(double value, uint32_t* result) {
    if (!std::isfinite(value)) return false;
    const double whole = std::trunc(value);
    if (whole < 0.0 || whole > 4294967295.0) return false;
    *result = static_cast<uint32_t>(whole);
    return true;
}

// Truncates toward zero and takes the whole number modulo 2^32, as a 32-bit counter wraps (-1
// becomes 4294967295, 2^32 + 5 becomes 5). A value that is not finite gives 0.
inline uint32_t truncateWrappedToUint32(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double kWrap = 4294967296.0;
    double whole = std::fmod(std::trunc(value), kWrap);  // a whole number in (-2^32, 2^32), exact
    if (whole < 0.0) whole += kWrap;                      // still exact: now in (0, 2^32)
    return static_cast<uint32_t>(whole);
}
