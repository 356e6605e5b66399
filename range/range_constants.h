// Constants of the level-off range gauge, each named once.
#pragma once

#include <cstdint>

constexpr double kMetresPerFootRounded   = 0.3047999902464003;  // 1 / 3.28084, a little short of 0.3048
constexpr double kVerticalSpeedUnitMps   = 0.00390625;          // token 65 counts 1/256 m/s
constexpr double kNauticalMilesPerMetre  = 0.0005399568034557236;  // 1 / 1852
constexpr double kMinVerticalSpeedMps    = 0.5;
constexpr double kMinAltitudeDifferenceM = 30.0;
constexpr double kMinGroundSpeedMps      = 50.0;
constexpr double kMaxRangeNm             = 999.99;

constexpr uint16_t kRangeTextChars = 6;

// COLORREF 0x00BBGGRR
constexpr uint32_t kRangeColorWhite = 0x00FFFFFF;
constexpr uint32_t kRangeColorBlack = 0x00000000;
constexpr uint32_t kRangeColorGrey  = 0x005C5C5C;
constexpr uint32_t kRangeColorRed   = 0x000000FF;
