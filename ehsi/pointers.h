// What the pointers share with the deviation indications.
#pragma once

#include <cstdint>

// The course angle in degrees for the selected navigation source: the selected course (NAV2's
// for NAV2, NAV1's otherwise, GPS included) less the heading, with the half degree of rounding.
// Refreshes the course; reads the heading as the compass card last refreshed it.
double courseAngleDeg(uint32_t navigationSource);
