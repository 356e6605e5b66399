// Texts built as the C formats "%03d", "%3u", "%4.1f", "%4.0f" and "%03.2f" build them, without the
// C library: the readouts rebuild a text three times a second on every instance, and a general
// formatter costs many times what these few cases need (and follows the C runtime's numeric
// locale, which another add-on in the simulator's process may have set to a decimal comma). Each
// function writes its characters (no NUL) at `out` and returns how many it wrote.
#pragma once

#include <cstdint>
#include <cstring>

// Room for any one of these texts, with space to spare.
constexpr int kFormatRoom = 16;

// The decimal digits of `value`, most significant first; one digit for 0. Below 1000, as nearly
// every readout's number is, without the general loop.
inline int formatDigits(char* out, uint32_t value) {
    if (value < 10u) {
        out[0] = static_cast<char>('0' + value);
        return 1;
    }
    if (value < 100u) {
        out[0] = static_cast<char>('0' + value / 10u);
        out[1] = static_cast<char>('0' + value % 10u);
        return 2;
    }
    if (value < 1000u) {
        const uint32_t tensAndUnits = value % 100u;
        out[0] = static_cast<char>('0' + value / 100u);
        out[1] = static_cast<char>('0' + tensAndUnits / 10u);
        out[2] = static_cast<char>('0' + tensAndUnits % 10u);
        return 3;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10u);
        value /= 10u;
    } while (value != 0u);
    for (int i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    return count;
}

// "%03d": at least three characters, zeros after a minus sign ("-05", "007", "1234").
inline int formatZeroPadded3(char* out, int32_t value) {
    int length = 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        out[length++] = '-';
        magnitude = 0u - magnitude;
    }
    char digits[10];
    const int count = formatDigits(digits, magnitude);
    for (int width = length + count; width < 3; ++width) out[length++] = '0';
    for (int i = 0; i < count; ++i) out[length++] = digits[i];
    return length;
}

// "%3u": at least three characters, spaces before the digits ("  5", "170", "12345").
inline int formatSpacePadded3(char* out, uint32_t value) {
    char digits[10];
    const int count = formatDigits(digits, value);
    int length = 0;
    for (int width = count; width < 3; ++width) out[length++] = ' ';
    for (int i = 0; i < count; ++i) out[length++] = digits[i];
    return length;
}

// Values this far from zero or beyond are not formatted by formatFixed (it returns -1): 2^26,
// about 67 million, with up to one decimal; 2^25 with two.
constexpr int kFixedLimitExponent = 26;
constexpr int kFixedLimitExponent2 = 25;

// "%W.Df" for D decimals from 0 to 2 and a width W: the value rounded as the C library rounds it,
// from its exact binary value to the nearest, a tie to the even digit (0.25 -> "0.2", 0.35 ->
// "0.3" as 0.35 lies below its decimal, 2.5 -> "2"); a minus sign for every negative value, one
// that rounds to zero and -0.0 included ("-0.0", "  -0"); spaces before, to W characters. ("%03.2f"
// is "%3.2f": a text of two decimals has at least four characters, so its zeros never pad.)
// Returns -1 for a value that is not finite or lies beyond the limits above.
inline int formatFixed(char* out, double value, int decimals, int width) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0u;
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FFu);
    constexpr int kExponentBias = 1023;
    const int limitExponent = decimals == 2 ? kFixedLimitExponent2 : kFixedLimitExponent;
    if (biasedExponent >= kExponentBias + limitExponent) return -1;  // also infinities and NaN
    // |value| = mantissa / 2^shift exactly, shift from 27 (2^25) to 1074 (the smallest subnormal).
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1u);
    int shift = 1074;
    if (biasedExponent != 0) {
        mantissa |= uint64_t{1} << 52;
        shift = 1075 - biasedExponent;
    }
    const uint32_t unit = decimals == 2 ? 100u : decimals == 1 ? 10u : 1u;
    const uint64_t scaled = mantissa * unit;  // below 2^60: exact
    uint64_t rounded = 0;  // |value| x 10^decimals, to the nearest whole number, ties to even
    if (shift < 64) {
        rounded = scaled >> shift;
        const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1u);
        const uint64_t half = uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1u) != 0u)) ++rounded;
    }  // else below 2^60 / 2^64: rounds to 0
    const uint32_t units = static_cast<uint32_t>(rounded);  // below 2^26 x 10 and 2^25 x 100: fits
    const uint32_t whole = units / unit;
    uint32_t fraction = units % unit;
    char digits[10];
    const int count = formatDigits(digits, whole);
    int length = 0;
    for (int w = (negative ? 1 : 0) + count + (decimals > 0 ? decimals + 1 : 0); w < width; ++w) out[length++] = ' ';
    if (negative) out[length++] = '-';
    for (int i = 0; i < count; ++i) out[length++] = digits[i];
    if (decimals > 0) {
        out[length++] = '.';
        for (uint32_t place = unit / 10u; place > 0u; place /= 10u) {
            out[length++] = static_cast<char>('0' + fraction / place);
            fraction %= place;
        }
    }
    return length;
}

// "%4.1f" (decimals 1) and "%4.0f" (decimals 0).
inline int formatFixed4(char* out, double value, int decimals) { return formatFixed(out, value, decimals, 4); }
