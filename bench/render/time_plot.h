// Curves against time, drawn with cairo: panels stacked one above the other on a shared time
// axis, each with its own value axis, grid and labels, and marked moments as vertical lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/render/image.h"

namespace bench {

struct PlotSeries {
    std::string title;                          // "Course deviation D"
    std::string unit;                           // "deviation units"
    std::vector<std::pair<double, double>> points;  // (time s, value); NaN values leave gaps
    uint32_t rgb = 0x2E9BFF;                    // 0xRRGGBB
    std::optional<std::pair<double, double>> range;  // fixed value range, else from the data
    std::string aboveZero;                      // what a value above 0 means ("fly right"), written at the top
    std::string belowZero;                      // and below 0, at the bottom; empty: nothing written
};

struct PlotMark {
    double timeS = 0.0;
    std::string label;
};

// Mark numbers that would overlap on the time axis stand in further rows above it.
Image timePlot(const std::vector<PlotSeries>& panels, const std::vector<PlotMark>& marks, double startS, double endS,
               int widthPx, int heightPx, const std::string& title);

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts` pieces.
double niceStep(double span, int parts);

}  // namespace bench
