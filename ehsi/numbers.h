// Float to integer conversions that are defined for every input. C++ leaves the conversion of a
// float whose truncated value does not fit the integer type undefined (NaN and infinities never
// fit), so every place where the EHSI turns a float into an integer goes through these.
#pragma once

#include <cstdint>
#include <cstring>

// Rounding to whole degrees: added before truncating.
constexpr double kRoundingDeg = 0.5;

// Truncates toward zero. Returns false, leaving *result alone, when the value is not finite or
// its truncated value lies outside the int32_t range: when it is not above -2^31 - 1 and below
// 2^31 (a comparison that NaN fails). The conversion truncates by itself.
inline bool truncateToInt32(double value, int32_t* result) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    *result = static_cast<int32_t>(value);
    return true;
}

// Truncates toward zero. Returns false, leaving *result alone, when the value is not finite or
// its truncated value lies outside 0 to 4294967295: when it is not above -1 and below 2^32.
inline bool truncateToUint32(double value, uint32_t* result) {
    if (!(value > -1.0 && value < 4294967296.0)) return false;
    *result = static_cast<uint32_t>(value);
    return true;
}

// Truncates toward zero and takes the whole number modulo 2^32, as a 32-bit counter wraps (-1
// becomes 4294967295, 2^32 + 5 becomes 5). A value that is not finite gives 0. Exact for every
// value, and from the value's bits alone: a tick counter is read this way by every readout on
// every update, and the x87 has no cheap truncation (each one changes its rounding mode twice).
inline uint32_t truncateWrappedToUint32(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FFu);
    if (biasedExponent == 0x7FF) return 0;  // infinities and NaN
    const int exponent = biasedExponent - 1023;
    if (exponent < 0) return 0;  // below 1 in size, zeros and subnormals included
    // |value| = mantissa x 2^(exponent - 52); its whole part's low 32 bits:
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1u)) | (uint64_t{1} << 52);
    uint32_t low = 0;
    if (exponent <= 52) {
        low = static_cast<uint32_t>(mantissa >> (52 - exponent));
    } else if (exponent - 52 < 32) {
        low = static_cast<uint32_t>(mantissa << (exponent - 52));
    }  // else a multiple of 2^32
    // Two's complement keeps the low 32 bits of the whole number, the wrap of a negative one too.
    return (bits >> 63) != 0u ? 0u - low : low;
}
