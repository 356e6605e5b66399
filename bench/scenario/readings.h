// What the gauges show, read from their display model by element: the EHSI's readouts,
// annunciators, pointers and deviations, and the range gauge's text.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bench/host/element_names.h"
#include "bench/host/frame.h"

namespace bench::scenario {

constexpr double kNotShown = std::numeric_limits<double>::quiet_NaN();

struct EhsiReading {
    bool valid = false;           // the frame is an EHSI's (one element per layer)
    bool dark = false;            // failed: only the bezel shows
    bool litBezel = false;
    // Readouts as drawn; empty while an element is not drawn.
    std::string heading, headingBug, course, groundSpeed, navDistance, navStation;
    std::string bearing1Source, bearing1, bearing1Distance, bearing2Source, bearing2, bearing2Distance;
    std::string cdiScale;
    // Annunciators: the legend shown, or empty.
    std::string navSource;        // VOR1, LOC1, ILS1, VOR2, LOC2, ILS2, GPS
    std::string marker;           // OM, MM, IM
    std::string toFrom;           // TO, FROM
    std::string glideslopeScale;  // "scale" or "crossed"
    bool shift = false, autoCourse = false, gpsLost = false, noSignalCross = false;
    // Pointers and deviations as the callbacks returned them; kNotShown while hidden.
    double cardValue = kNotShown;          // compass card rotation value
    double coursePointerDeg = kNotShown;   // needle angle
    double headingBugPointerDeg = kNotShown;
    double bearing1PointerDeg = kNotShown;
    double bearing2PointerDeg = kNotShown;
    double deviation = kNotShown;          // course deviation bar shift, deviation units
    double lateralDeviation = kNotShown;   // lower deviation bar
    double glideslope = kNotShown;         // glideslope pointer
};

struct RangeReading {
    bool valid = false;
    std::string text;
    uint32_t textColor = 0;       // COLORREF
    double distanceNm = kNotShown;  // the number shown, kNotShown for "---.--"
};

EhsiReading readEhsi(const Frame& frame);
RangeReading readRange(const Frame& frame);

using bench::ehsiElementNames;  // the EHSI's elements, bottom layer first

}  // namespace bench::scenario
