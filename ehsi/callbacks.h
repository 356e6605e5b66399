// Every routine of the EHSI that the panel system calls, grouped by what it drives, and the entries
// by which the display stack (display_stack.cpp), the mouse areas (controls.cpp) and the gauge
// descriptor name them: each routine entered at the module's x87 control word (contract/host_entry.h).
#pragma once

#include "contract/host_entry.h"
#include "contract/panel_abi.h"

namespace ehsi_routines {

// GPS link (gps_link.cpp): the gauge callback, acting before each drawing pass.
void PANEL_STDCALL gpsLinkCallback(GAUGEHDR* gauge, int32_t serviceCode, uint32_t extra);

// Compass card, course pointer, heading bug and bearing pointers (pointers.cpp).
double PANEL_STDCALL compassCardRotation(ELEMENT_SPRITE* element);
double PANEL_STDCALL coursePointerAngle(ELEMENT_NEEDLE* element);
// The needle's bitmap hangs well away from its pivot (offset x of -115 in the record), so the bug
// rides the rim of the card while the angle returned here turns it about the face centre.
double PANEL_STDCALL headingBugAngle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL bearingPointer1Angle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL bearingPointer2Angle(ELEMENT_NEEDLE* element);
// The lit legends are an icon layer of one image whose source is PANEL_LIGHTS. Unlike the bezel
// background beneath it, this layer carries the power failure records and goes dark with them.
double PANEL_STDCALL litBezelImage(ELEMENT_ICON* element);

// Deviation, glideslope, TO/FROM and annunciators (indications.cpp).
double PANEL_STDCALL cdiBarShift(ELEMENT_SPRITE* element);
// Works on the same sprite as cdiBarShift: one record takes the sideways shift and the rotation,
// so the bar moves across its own course line as it turns with it.
double PANEL_STDCALL cdiBarRotation(ELEMENT_SPRITE* element);
// The slider's record names no source variable, only a scaleX of -0.5, so the deviation has to
// come from the routine itself. A change of its units or sign needs a matching change of that
// scale.
double PANEL_STDCALL lateralDeviationBarX(ELEMENT_SLIDER* element);
double PANEL_STDCALL glideslopePointerY(ELEMENT_SLIDER* element);
// Selects between two bitmaps, the plain scale first and the crossed one second.
double PANEL_STDCALL glideslopeScaleImage(ELEMENT_ICON* element);
double PANEL_STDCALL toFromImage(ELEMENT_ICON* element);
double PANEL_STDCALL markerImage(ELEMENT_ICON* element);
// The record holds seven images in the order VOR1, LOC1, ILS1, VOR2, LOC2, ILS2, GPS, so the
// number returned has to follow that order.
double PANEL_STDCALL navSourceImage(ELEMENT_ICON* element);
double PANEL_STDCALL autoCourseImage(ELEMENT_ICON* element);
double PANEL_STDCALL gpsLostImage(ELEMENT_ICON* element);
double PANEL_STDCALL shiftImage(ELEMENT_ICON* element);

// Text readouts and the red cross (readouts.cpp).
double PANEL_STDCALL cdiScaleTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL navStationTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing1TextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing2TextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing1SourceTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing2SourceTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing1DistanceTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL bearing2DistanceTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL navDistanceTextUpdate(ELEMENT_STRING* element);
// The record gives no variable but the 18 Hz tick, so the routine must fetch the speed itself. The
// text has room for 6 characters.
double PANEL_STDCALL groundSpeedTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL courseTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL headingBugTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL headingTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL noSignalCrossImage(ELEMENT_ICON* element);

// Bezel buttons and knobs (controls.cpp).
int32_t PANEL_STDCALL navButton(PIXPOINT* point, uint32_t mouseEvent);
// Steps bearingSource2 while SHFT is on and bearingSource1 otherwise; a source at or beyond
// BEARING_SOURCE_ADF wraps to BEARING_SOURCE_OFF.
int32_t PANEL_STDCALL brgButton(PIXPOINT* point, uint32_t mouseEvent);
// Without SHFT it sets the heading bug to the present heading; with SHFT it sets the course of the
// selected source. On a VOR, a relative bearing of 200 and a heading of 300 give 200 + 300 + 1 =
// 501, sent as 141.
int32_t PANEL_STDCALL syncButton(PIXPOINT* point, uint32_t mouseEvent);
// SHFT latches: it stays on until pressed again, since no other button or knob handler clears it.
int32_t PANEL_STDCALL shftButton(PIXPOINT* point, uint32_t mouseEvent);
// Steps the CDI scale 5, 1, 0.3 NM and back to 5; an unexpected code also goes to 5. The code and
// the factor must change together, or the scale named and the scale applied would disagree.
int32_t PANEL_STDCALL abButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL vueButton(PIXPOINT* point, uint32_t mouseEvent);
// The left click is tested first, so an event with both bits set steps down. Events with neither
// bit do nothing.
int32_t PANEL_STDCALL courseKnob(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL headingKnob(PIXPOINT* point, uint32_t mouseEvent);

}  // namespace ehsi_routines

// The entries the records name.
inline constexpr GAUGE_CALLBACK  gpsLinkCallback            = hostEntry<ehsi_routines::gpsLinkCallback>;
// These entries share their names with the routines. Outside ehsi_routines the plain name means
// the entry, inside it the raw routine, so a using-directive for that namespace would make the
// names ambiguous.
inline constexpr SPRITE_CALLBACK compassCardRotation        = hostEntry<ehsi_routines::compassCardRotation>;
inline constexpr NEEDLE_CALLBACK coursePointerAngle         = hostEntry<ehsi_routines::coursePointerAngle>;
inline constexpr NEEDLE_CALLBACK headingBugAngle            = hostEntry<ehsi_routines::headingBugAngle>;
inline constexpr NEEDLE_CALLBACK bearingPointer1Angle       = hostEntry<ehsi_routines::bearingPointer1Angle>;
inline constexpr NEEDLE_CALLBACK bearingPointer2Angle       = hostEntry<ehsi_routines::bearingPointer2Angle>;
inline constexpr ICON_CALLBACK   litBezelImage              = hostEntry<ehsi_routines::litBezelImage>;
// The shift and rotation entries have the same type, so swapping them in the sprite record would
// still compile.
inline constexpr SPRITE_CALLBACK cdiBarShift                = hostEntry<ehsi_routines::cdiBarShift>;
inline constexpr SPRITE_CALLBACK cdiBarRotation             = hostEntry<ehsi_routines::cdiBarRotation>;
inline constexpr SLIDER_CALLBACK lateralDeviationBarX       = hostEntry<ehsi_routines::lateralDeviationBarX>;
inline constexpr SLIDER_CALLBACK glideslopePointerY         = hostEntry<ehsi_routines::glideslopePointerY>;
inline constexpr ICON_CALLBACK   glideslopeScaleImage       = hostEntry<ehsi_routines::glideslopeScaleImage>;
inline constexpr ICON_CALLBACK   toFromImage                = hostEntry<ehsi_routines::toFromImage>;
inline constexpr ICON_CALLBACK   markerImage                = hostEntry<ehsi_routines::markerImage>;
inline constexpr ICON_CALLBACK   navSourceImage             = hostEntry<ehsi_routines::navSourceImage>;
inline constexpr ICON_CALLBACK   autoCourseImage            = hostEntry<ehsi_routines::autoCourseImage>;
inline constexpr ICON_CALLBACK   gpsLostImage               = hostEntry<ehsi_routines::gpsLostImage>;
inline constexpr ICON_CALLBACK   shiftImage                 = hostEntry<ehsi_routines::shiftImage>;
inline constexpr STRING_CALLBACK cdiScaleTextUpdate         = hostEntry<ehsi_routines::cdiScaleTextUpdate>;
inline constexpr STRING_CALLBACK navStationTextUpdate       = hostEntry<ehsi_routines::navStationTextUpdate>;
inline constexpr STRING_CALLBACK bearing1TextUpdate         = hostEntry<ehsi_routines::bearing1TextUpdate>;
inline constexpr STRING_CALLBACK bearing2TextUpdate         = hostEntry<ehsi_routines::bearing2TextUpdate>;
inline constexpr STRING_CALLBACK bearing1SourceTextUpdate   = hostEntry<ehsi_routines::bearing1SourceTextUpdate>;
inline constexpr STRING_CALLBACK bearing2SourceTextUpdate   = hostEntry<ehsi_routines::bearing2SourceTextUpdate>;
inline constexpr STRING_CALLBACK bearing1DistanceTextUpdate = hostEntry<ehsi_routines::bearing1DistanceTextUpdate>;
inline constexpr STRING_CALLBACK bearing2DistanceTextUpdate = hostEntry<ehsi_routines::bearing2DistanceTextUpdate>;
inline constexpr STRING_CALLBACK navDistanceTextUpdate      = hostEntry<ehsi_routines::navDistanceTextUpdate>;
inline constexpr STRING_CALLBACK groundSpeedTextUpdate      = hostEntry<ehsi_routines::groundSpeedTextUpdate>;
inline constexpr STRING_CALLBACK courseTextUpdate           = hostEntry<ehsi_routines::courseTextUpdate>;
inline constexpr STRING_CALLBACK headingBugTextUpdate       = hostEntry<ehsi_routines::headingBugTextUpdate>;
inline constexpr STRING_CALLBACK headingTextUpdate          = hostEntry<ehsi_routines::headingTextUpdate>;
inline constexpr ICON_CALLBACK   noSignalCrossImage         = hostEntry<ehsi_routines::noSignalCrossImage>;
// The button handlers ignore the mouse event and act on each call, so the click flags of their
// mouse areas alone decide what triggers them.
inline constexpr MOUSE_FUNCTION  navButton                  = hostEntry<ehsi_routines::navButton>;
inline constexpr MOUSE_FUNCTION  brgButton                  = hostEntry<ehsi_routines::brgButton>;
inline constexpr MOUSE_FUNCTION  syncButton                 = hostEntry<ehsi_routines::syncButton>;
inline constexpr MOUSE_FUNCTION  shftButton                 = hostEntry<ehsi_routines::shftButton>;
inline constexpr MOUSE_FUNCTION  abButton                   = hostEntry<ehsi_routines::abButton>;
inline constexpr MOUSE_FUNCTION  vueButton                  = hostEntry<ehsi_routines::vueButton>;
// The knobs do read the event, so their areas must pass both left and right single clicks for both
// directions to work.
inline constexpr MOUSE_FUNCTION  courseKnob                 = hostEntry<ehsi_routines::courseKnob>;
inline constexpr MOUSE_FUNCTION  headingKnob                = hostEntry<ehsi_routines::headingKnob>;

// The mouse-area array (controls.cpp).
extern MOUSERECT ehsiMouseRects[];
