// Every routine of the EHSI that the panel system calls, grouped by what it drives. The display
// stack (display_stack.cpp) and the mouse areas (controls.cpp) name them.
#pragma once

#include "contract/panel_abi.h"

// GPS link (gps_link.cpp): the gauge callback, acting before each drawing pass.
void PANEL_STDCALL gpsLinkCallback(GAUGEHDR* gauge, int32_t serviceCode, uint32_t extra);

// Compass card, course pointer, heading bug and bearing pointers (pointers.cpp).
double PANEL_STDCALL compassCardRotation(ELEMENT_SPRITE* element);
double PANEL_STDCALL coursePointerAngle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL headingBugAngle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL bearingPointer1Angle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL bearingPointer2Angle(ELEMENT_NEEDLE* element);
double PANEL_STDCALL litBezelImage(ELEMENT_ICON* element);

// Deviation, glideslope, TO/FROM and annunciators (indications.cpp).
double PANEL_STDCALL cdiBarShift(ELEMENT_SPRITE* element);
double PANEL_STDCALL cdiBarRotation(ELEMENT_SPRITE* element);
double PANEL_STDCALL lateralDeviationBarX(ELEMENT_SLIDER* element);
double PANEL_STDCALL glideslopePointerY(ELEMENT_SLIDER* element);
double PANEL_STDCALL glideslopeScaleImage(ELEMENT_ICON* element);
double PANEL_STDCALL toFromImage(ELEMENT_ICON* element);
double PANEL_STDCALL markerImage(ELEMENT_ICON* element);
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
double PANEL_STDCALL groundSpeedTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL courseTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL headingBugTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL headingTextUpdate(ELEMENT_STRING* element);
double PANEL_STDCALL noSignalCrossImage(ELEMENT_ICON* element);

// Bezel buttons and knobs (controls.cpp), and their mouse-area array.
extern MOUSERECT ehsiMouseRects[];
int32_t PANEL_STDCALL navButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL brgButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL syncButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL shftButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL abButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL vueButton(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL courseKnob(PIXPOINT* point, uint32_t mouseEvent);
int32_t PANEL_STDCALL headingKnob(PIXPOINT* point, uint32_t mouseEvent);
