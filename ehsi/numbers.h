// Float to integer conversions that are defined for every input. C++ leaves the conversion of a
// float whose truncated value does not fit the integer type undefined (NaN and infinities never
// fit), so every place where the EHSI turns a float into an integer goes through these.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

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
// becomes 4294967295, 2^32 + 5 becomes 5). A value that is not finite gives 0. Exact for every
// value, without a division: a tick counter is read this way by every readout on every update.
inline uint32_t truncateWrappedToUint32(double value) {
    if (!std::isfinite(value)) return 0;
    constexpr double kInt32Limit = 2147483648.0;
    constexpr double kInt64Limit = 9223372036854775808.0;
    // Two's complement keeps the low 32 bits of the whole number, the wrap of a negative one too.
    if (value > -kInt32Limit && value < kInt32Limit) return static_cast<uint32_t>(static_cast<int32_t>(value));
    if (value > -kInt64Limit && value < kInt64Limit) return static_cast<uint32_t>(static_cast<int64_t>(value));
    // 2^63 or more in size: a whole number, mantissa x 2^(exponent - 1075) with a shift of 11 or
    // more; its low 32 bits are those of the shifted mantissa.
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int shift = static_cast<int>((bits >> 52) & 0x7FFu) - 1075;
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1u)) | (uint64_t{1} << 52);
    const uint32_t low = shift >= 32 ? 0u : static_cast<uint32_t>(mantissa << shift);
    return value < 0.0 ? 0u - low : low;
}
