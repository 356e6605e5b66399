/*
 * Draws stacked curve panels over one time axis into a new image. timePlot fixes the margins,
 * shares the remaining height equally among the panels, and maps time and value to pixels through
 * xOf and yOf. Within a panel the order is grid, marks, curve, frame and labels, so later items
 * lie over earlier ones. The time labels and the numbers of the marks follow once all panels are
 * done. The helpers choose ranges and steps, format the labels and place text.
 */
#include "bench/render/time_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

namespace {

constexpr double kLeftPx = 78.0;
constexpr double kRightPx = 24.0;
constexpr double kTopPx = 70.0;
// Rows go upwards from 14 pixels above the first panel: with kTopPx at 70 they start at y 56, 43
// and 30, below the title at 12.
constexpr double kMarkRowPx = 13.0;
constexpr int kMarkRows = 3;
constexpr double kMarkGapPx = 4.0;
constexpr double kBottomPx = 46.0;
constexpr double kPanelGapPx = 30.0;
constexpr double kFontPx = 12.0;
constexpr double kTitleFontPx = 16.0;
constexpr int kValueTicks = 4;
constexpr int kTimeTicks = 10;
constexpr const char* kFamily = "DejaVu Sans";


// alignX and alignY run from 0 to 1 and say which part of the text lies at (x, y): 0 is left or
// top, 1 right or bottom. At 12 pixels the baseline is 9 below y for alignY 0, 3 below for 0.5 and
// 3 above for 1. The face and size stay set on the context afterwards.
void text(cairo_t* cr, const std::string& s, double x, double y, double alignX, double alignY, double px = kFontPx,
          bool bold = false) {
    cairo_select_font_face(cr, kFamily, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, px);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    cairo_move_to(cr, x - e.x_advance * alignX, y + px * (0.75 - alignY));
    cairo_show_text(cr, s.c_str());
}

std::string label(double v, double step) {
    char s[32];
    // Just enough decimals to tell neighbouring ticks apart: step 0.5 gives 1, step 0.02 gives 2,
    // up to a limit of 6.
    const int decimals = step >= 1.0 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    // Adding steps up can leave a tiny remainder instead of zero, which could print as "-0".
    std::snprintf(s, sizeof s, "%.*f", decimals, std::fabs(v) < step * 1e-6 ? 0.0 : v);
    return s;
}

std::string clock(double seconds) {
    // Rounds before splitting, so 59.7 reads 1:00 and not 0:60. 3725 gives 1:02:05.
    const long long s = std::llround(seconds);
    char t[32];
    if (s >= 3600) std::snprintf(t, sizeof t, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(t, sizeof t, "%lld:%02lld", s / 60, s % 60);
    return t;
}

std::pair<double, double> valueRange(const PlotSeries& s) {
    // A fixed range is used as given, without padding.
    if (s.range) return *s.range;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& [t, v] : s.points)
        if (std::isfinite(v)) { lo = std::min(lo, v); hi = std::max(hi, v); }
    // lo is still infinite when there is no finite value; the panel then gets an arbitrary 0 to 1
    // axis.
    if (!std::isfinite(lo)) return {0.0, 1.0};
    // A flat curve would give a range of zero and a division by zero in yOf. A constant 5 becomes
    // 4 to 6, then 3.84 to 6.16 with the padding.
    if (hi - lo < 1e-9) { lo -= 1.0; hi += 1.0; }
    const double pad = (hi - lo) * 0.08;
    return {lo - pad, hi + pad};
}

// Time steps that read well on a clock: seconds, minutes, hours.
double clockStep(double spanS, int parts) {
    static const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600};
    // Takes the first step that gives no more than `parts` pieces: 600 s in 10 parts gives 60.
    // Spans too long for the table use niceStep.
    for (double s : steps)
        if (spanS / s <= parts) return s;
    return niceStep(spanS, parts);
}

}  // namespace

double niceStep(double span, int parts) {
    // Written as a negation so that NaN is caught as well. The result is always positive, which
    // the tick loops need to advance.
    if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
    const double raw = span / std::max(1, parts);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // A span of 7 in 4 parts gives raw 1.75 and power 1, hence a step of 2.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * power) return m * power;
    return 10.0 * power;
}

Image timePlot(const std::vector<PlotSeries>& panels, const std::vector<PlotMark>& marks, double startS, double endS,
               int widthPx, int heightPx, const std::string& title) {
    Image image(widthPx, heightPx);
    ContextHandle ctx = contextFor(image);
    cairo_t* cr = ctx.get();
    setSourceRgb(cr, 0xFFFFFF);
    cairo_paint(cr);
    // Keeps xOf from dividing by zero when the time span is empty or reversed.
    if (!(endS > startS)) endS = startS + 1.0;
    const double plotW = widthPx - kLeftPx - kRightPx;
    // Counts at least one panel, so an empty list does not divide by zero. At 600 pixels high, two
    // panels get (600 - 70 - 46 - 30) / 2 = 227 each.
    const size_t n = std::max<size_t>(panels.size(), 1);
    const double panelH = (heightPx - kTopPx - kBottomPx - (n - 1) * kPanelGapPx) / n;
    const auto xOf = [&](double t) { return kLeftPx + (t - startS) / (endS - startS) * plotW; };
    const double timeStep = clockStep(endS - startS, kTimeTicks);

    setSourceRgb(cr, 0x202020);
    text(cr, title, widthPx / 2.0, 12, 0.5, 0.0, kTitleFontPx, true);

    for (size_t p = 0; p < panels.size(); ++p) {
        const PlotSeries& s = panels[p];
        const double top = kTopPx + p * (panelH + kPanelGapPx);
        const auto [lo, hi] = valueRange(s);
        const auto yOf = [&](double v) { return top + (hi - v) / (hi - lo) * panelH; };
        // Grid and value axis.
        const double step = niceStep(hi - lo, kValueTicks);
        cairo_set_line_width(cr, 1.0);
        // Starts at the first multiple of step at or above lo; the small tolerance keeps a last
        // tick that rounding has pushed just past hi.
        for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-6; v += step) {
            setSourceRgb(cr, std::fabs(v) < step * 1e-6 ? 0x909090 : 0xE0E0E0);
            // The half pixel centres a line of width 1 on a pixel row, so it is not smeared over
            // two.
            cairo_move_to(cr, kLeftPx, std::round(yOf(v)) + 0.5);
            cairo_line_to(cr, kLeftPx + plotW, std::round(yOf(v)) + 0.5);
            cairo_stroke(cr);
            setSourceRgb(cr, 0x404040);
            text(cr, label(v, step), kLeftPx - 6, yOf(v), 1.0, 0.5);
        }
        for (double t = std::ceil(startS / timeStep) * timeStep; t <= endS + 1e-6; t += timeStep) {
            setSourceRgb(cr, 0xEEEEEE);
            cairo_move_to(cr, std::round(xOf(t)) + 0.5, top);
            cairo_line_to(cr, std::round(xOf(t)) + 0.5, top + panelH);
            cairo_stroke(cr);
        }
        // Marks.
        for (const PlotMark& m : marks) {
            if (m.timeS < startS || m.timeS > endS) continue;
            setSourceRgb(cr, 0xD08000, 0.7);
            const double dash[] = {4.0, 3.0};
            cairo_set_dash(cr, dash, 2, 0);
            cairo_move_to(cr, std::round(xOf(m.timeS)) + 0.5, top);
            cairo_line_to(cr, std::round(xOf(m.timeS)) + 0.5, top + panelH);
            cairo_stroke(cr);
            // The dash belongs to the context, and the frame and the next panel's grid need solid
            // lines.
            cairo_set_dash(cr, nullptr, 0, 0);
        }
        // The curve, broken where there is no value.
        cairo_save(cr);
        // With a fixed range the values may lie outside the panel; the clip keeps them out of the
        // neighbouring panels.
        cairo_rectangle(cr, kLeftPx, top, plotW, panelH);
        cairo_clip(cr);
        setSourceRgb(cr, s.rgb);
        cairo_set_line_width(cr, 1.6);
        bool drawing = false;
        for (const auto& [t, v] : s.points) {
            // After a gap the next finite point starts with a move, so no line bridges the missing
            // values.
            if (!std::isfinite(v)) { drawing = false; continue; }
            if (drawing) cairo_line_to(cr, xOf(t), yOf(v));
            else cairo_move_to(cr, xOf(t), yOf(v));
            drawing = true;
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        // Frame and labels.
        setSourceRgb(cr, 0x303030);
        cairo_set_line_width(cr, 1.0);
        cairo_rectangle(cr, kLeftPx + 0.5, top + 0.5, plotW - 1, panelH - 1);
        cairo_stroke(cr);
        text(cr, s.title + (s.unit.empty() ? "" : " (" + s.unit + ")"), kLeftPx + 6, top + 3, 0.0, 0.0, kFontPx, true);
        // Which sign is which, at the right end of the value axis.
        if (lo < 0.0 && hi > 0.0) {
            setSourceRgb(cr, 0x505050);
            if (!s.aboveZero.empty()) text(cr, "+ " + s.aboveZero, kLeftPx + plotW - 6, top + 3, 1.0, 0.0);
            if (!s.belowZero.empty()) text(cr, "- " + s.belowZero, kLeftPx + plotW - 6, top + panelH - 3, 1.0, 1.0);
        }
        cairo_save(cr);
        // Moves the origin first and then turns, so the unit is centred on the panel's mid-height
        // and reads upwards.
        cairo_translate(cr, 16, top + panelH / 2);
        cairo_rotate(cr, -M_PI / 2);
        text(cr, s.unit, 0, 0, 0.5, 0.5);
        cairo_restore(cr);
    }
    // Time axis under the last panel, with the marks' labels at the top.
    const double bottom = heightPx - kBottomPx;
    setSourceRgb(cr, 0x404040);
    // Runs through the same times as the grid loop, so each label stands under its line.
    for (double t = std::ceil(startS / timeStep) * timeStep; t <= endS + 1e-6; t += timeStep)
        text(cr, clock(t), xOf(t), bottom + 6, 0.5, 0.0);
    text(cr, endS >= 3600 ? "simulated time (h:mm:ss)" : "simulated time (m:ss)", kLeftPx + plotW / 2, bottom + 24, 0.5, 0.0);
    // The marks' numbers over the first panel: each in the lowest row where it clears the
    // number before it; beyond the last row, in the row that ends first.
    double rowEnd[kMarkRows];
    std::fill(std::begin(rowEnd), std::end(rowEnd), -INFINITY);
    // The widths must be measured in the same face and size that text() is given for these numbers
    // below.
    cairo_select_font_face(cr, kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 10.0);
    for (size_t i = 0; i < marks.size(); ++i) {
        const PlotMark& m = marks[i];
        if (m.timeS < startS || m.timeS > endS) continue;
        // Marks outside the time span are skipped but still counted, so a number is the mark's
        // place in the list.
        const std::string number = std::to_string(i + 1);
        cairo_text_extents_t e;
        cairo_text_extents(cr, number.c_str(), &e);
        const double left = xOf(m.timeS) - e.x_advance / 2;
        int row = 0;
        while (row < kMarkRows && rowEnd[row] + kMarkGapPx > left) ++row;
        // If row 0 ends at 97 and a number begins at 100, the 4 pixel gap sends it to row 1. With
        // all rows taken, the one ending first overlaps least.
        if (row == kMarkRows) row = static_cast<int>(std::min_element(std::begin(rowEnd), std::end(rowEnd)) - std::begin(rowEnd));
        rowEnd[row] = left + e.x_advance;
        setSourceRgb(cr, 0xA06000);
        text(cr, number, xOf(m.timeS), kTopPx - 14 - row * kMarkRowPx, 0.5, 0.0, 10.0, true);
    }
    // A cairo context keeps its first error, so one check after the drawing covers the calls
    // before it.
    checkContext(cr, "drawing the plot");
    return image;
}

}  // namespace bench
