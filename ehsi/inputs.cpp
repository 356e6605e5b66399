/*
 * Holds the simulator-variable records that the indications, pointers and readouts share, each set
 * up with just its token; lookup_var fills the value slot, which must then be read as the type
 * that token delivers.
 */
#include "inputs.h"

#include "contract/panel_services.h"
#include "contract/tokens.h"

SimVar headingDegVar          = {.token = PLANE_HEADING_DEGREES_MAGNETIC};
SimVar panelLightsVar         = {.token = PANEL_LIGHTS};
SimVar groundSpeedMpsVar      = {.token = GPS_GROUND_SPEED};
SimVar nav1DeviationVar       = {.token = VOR1_NEEDLE};
SimVar nav2DeviationVar       = {.token = VOR2_NEEDLE};
SimVar nav1GlideslopeVar      = {.token = VOR1_GS_NEEDLE};
SimVar nav2GlideslopeVar      = {.token = VOR2_GS_NEEDLE};
// Read as an enumeration: toFromImage takes 1 off, so 0 wraps to -1, which shows no triangle.
SimVar nav1ToFromVar          = {.token = VOR1_TF_FLAG};
SimVar nav2ToFromVar          = {.token = VOR2_TF_FLAG};
SimVar nav1GlideslopeFlagVar  = {.token = VOR1_GS_FLAG};
SimVar nav2GlideslopeFlagVar  = {.token = VOR2_GS_FLAG};
SimVar nav1CourseDegVar       = {.token = VOR1_OBI};
SimVar nav2CourseDegVar       = {.token = VOR2_OBI};
SimVar nav1CodeVar            = {.token = VOR1_CODE};
SimVar nav2CodeVar            = {.token = VOR2_CODE};
SimVar nav1SignalVar          = {.token = VOR1_SIGNAL_STRENGTH};
SimVar nav2SignalVar          = {.token = VOR2_SIGNAL_STRENGTH};
SimVar nav1BearingDegVar      = {.token = VOR1_BEARING_DEGREES};
SimVar nav2BearingDegVar      = {.token = VOR2_BEARING_DEGREES};
SimVar adfBearingDegVar       = {.token = ADF_NEEDLE};
SimVar adfSignalVar           = {.token = ADF_SIGNAL_STRENGTH};
SimVar gpsDistanceMetresVar   = {.token = GPS_WP_DISTANCE};
// In radians, for the bearing texts: 1.5708 becomes 90 degrees, and the added 1 makes it 091. The
// bearing pointers read gpsBearingDegVar instead.
SimVar gpsBearingRadVar       = {.token = GPS_WP_BEARING};
SimVar gpsCrossTrackMetresVar = {.token = GPS_WP_CROSS_TRK};
SimVar gpsIdentVar            = {.token = GPS_WP_STRING};
SimVar gpsBearingDegVar       = {.token = GPS_WP_TRUE_BEARING};
SimVar gpsDesiredTrackDegVar  = {.token = GPS_WP_TRUE_REQ_HDG};
SimVar gpsToFromVar           = {.token = HSI_TF_FLAG};
