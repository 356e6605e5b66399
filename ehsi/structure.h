// The "ehsi" gauge's structure, each fact in one table: its name, the layers of its display stack,
// the records of its mouse-area array with the controls a pilot clicks there, and the legends of
// the source annunciator. The module's records are made from these tables (display_stack.cpp,
// controls.cpp, indications.cpp); the bench and the tests read them for the names of elements,
// controls and legends. Data only: nothing here is a symbol of the module.
#pragma once

#include <cstdint>

#include "contract/layer_table.h"
#include "contract/panel_abi.h"

// The name by which a panel configuration places the gauge.
constexpr char kEhsiGaugeName[] = "ehsi";

// ---- The display stack, bottom layer first (rows as contract/layer_table.h describes them) ------

#define EHSI_LAYER_ROWS(X)             \
    X(bezelBackground, STATIC_IMAGE)   \
    X(litBezel, ICON)                  \
    X(compassCard, SPRITE)             \
    X(cdiBar, SPRITE)                  \
    X(coursePointer, NEEDLE)           \
    X(bearingPointer1, NEEDLE)         \
    X(bearingPointer2, NEEDLE)         \
    X(headingBugNeedle, NEEDLE)        \
    X(glideslopeScale, ICON)           \
    X(glideslopePointer, SLIDER)       \
    X(headingText, STRING)             \
    X(headingBugText, STRING)          \
    X(courseText, STRING)              \
    X(groundSpeedText, STRING)         \
    X(navDistanceText, STRING)         \
    X(bearing1DistanceText, STRING)    \
    X(bearing2DistanceText, STRING)    \
    X(bearing2SourceText, STRING)      \
    X(bearing1SourceText, STRING)      \
    X(bearing2Text, STRING)            \
    X(bearing1Text, STRING)            \
    X(navStationText, STRING)          \
    X(navSourceAnnunciator, ICON)      \
    X(shiftAnnunciator, ICON)          \
    X(markerAnnunciator, ICON)         \
    X(toFromIndicator, ICON)           \
    X(lateralDeviationBar, SLIDER)     \
    X(autoCourseAnnunciator, ICON)     \
    X(gpsLostAnnunciator, ICON)        \
    X(cdiScaleText, STRING)            \
    X(noSignalCross, ICON)

// ehsi_layer::Id, a layer's place in the chain, and ehsi_layer::kNames and kKinds.
LAYER_TABLE(ehsi_layer, EHSI_LAYER_ROWS)

// ---- The mouse-area array: one parent over the whole gauge, these children, the closing records --
//
// EHSI_MOUSE_AREA_ROWS(X) calls X(HANDLER, X, Y, WIDTH, HEIGHT, CLICKS, KNOB, LEFT, RIGHT) for
// every child, in the array's order:
//   HANDLER   the mouse handler the record names, and the area's name
//   X ... HEIGHT  the box, in face pixels
//   CLICKS    the mouse event bits for which the panel system calls the handler
//   KNOB      the knob's name where the area is a knob, else nullptr
//   LEFT      the control a left click there is, by the name a person gives it
//   RIGHT     the control a right click there is, or nullptr where the area takes none
// The MAP legend on the left edge and the two arrows on the right edge have no area.

constexpr uint32_t kEhsiButtonClicks = MOUSE_LEFTSINGLE;
constexpr uint32_t kEhsiKnobClicks   = MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE | MOUSE_DOWN_REPEAT;  // 0xA0200000

#define EHSI_MOUSE_AREA_ROWS(X)                                                                                   \
    X(navButton, 0, 57, 12, 38, kEhsiButtonClicks, nullptr, "NAV", nullptr)        /* left edge, top */           \
    X(brgButton, 0, 198, 12, 38, kEhsiButtonClicks, nullptr, "BRG", nullptr)       /* left edge, bottom */        \
    X(syncButton, 148, 312, 36, 11, kEhsiButtonClicks, nullptr, "SYNC", nullptr)   /* bottom edge, middle */      \
    X(shftButton, 69, 312, 36, 11, kEhsiButtonClicks, nullptr, "SHFT", nullptr)    /* bottom edge, left */        \
    X(abButton, 232, 312, 36, 11, kEhsiButtonClicks, nullptr, "A-B", nullptr)      /* bottom edge, right */       \
    X(vueButton, 312, 57, 12, 38, kEhsiButtonClicks, nullptr, "VUE", nullptr)      /* right edge, top */          \
    X(courseKnob, 10, 265, 30, 30, kEhsiKnobClicks, "course", "course-left", "course-right")      /* bottom left */ \
    X(headingKnob, 280, 260, 35, 35, kEhsiKnobClicks, "heading", "heading-left", "heading-right") /* bottom right */

// A record's index in the mouse-area array.
namespace ehsi_area {
#define EHSI_AREA_ID(HANDLER, X, Y, WIDTH, HEIGHT, CLICKS, KNOB, LEFT, RIGHT) HANDLER,
enum Id : int32_t { parent, EHSI_MOUSE_AREA_ROWS(EHSI_AREA_ID) endOfParent, endOfArray };
#undef EHSI_AREA_ID
}  // namespace ehsi_area

// The controls of each child area, in the array's order.
struct EhsiAreaControls {
    int32_t area;            // ehsi_area::Id
    uint32_t clicks;         // the mouse event bits the area takes
    const char* knob;        // the knob's name, or nullptr for a button
    const char* leftClick;   // the control a left click is
    const char* rightClick;  // the control a right click is, or nullptr
};
#define EHSI_AREA_CONTROLS(HANDLER, X, Y, WIDTH, HEIGHT, CLICKS, KNOB, LEFT, RIGHT) \
    {ehsi_area::HANDLER, CLICKS, KNOB, LEFT, RIGHT},
constexpr EhsiAreaControls kEhsiAreaControls[] = {EHSI_MOUSE_AREA_ROWS(EHSI_AREA_CONTROLS)};
#undef EHSI_AREA_CONTROLS

// An area takes a right click exactly where a right click there is a control.
constexpr bool rightClickNamedWhereTaken() {
    for (const EhsiAreaControls& a : kEhsiAreaControls)
        if (((a.clicks & MOUSE_RIGHTSINGLE) != 0) != (a.rightClick != nullptr)) return false;
    return true;
}
static_assert(rightClickNamedWhereTaken(), "a control name for every mouse button an area takes");

// ---- The source annunciator's legends, by the image index its callback returns -----------------

#define EHSI_SOURCE_LEGEND_ROWS(X) X(VOR1) X(LOC1) X(ILS1) X(VOR2) X(LOC2) X(ILS2) X(GPS)

namespace source_legend {
#define EHSI_SOURCE_LEGEND_ID(LEGEND) LEGEND,
enum Image : uint32_t { EHSI_SOURCE_LEGEND_ROWS(EHSI_SOURCE_LEGEND_ID) count };
#undef EHSI_SOURCE_LEGEND_ID
}  // namespace source_legend

#define EHSI_SOURCE_LEGEND_NAME(LEGEND) #LEGEND,
constexpr const char* kSourceLegendNames[source_legend::count] = {EHSI_SOURCE_LEGEND_ROWS(EHSI_SOURCE_LEGEND_NAME)};
#undef EHSI_SOURCE_LEGEND_NAME
