// Angles reduced into one turn.
#pragma once

namespace bench::sim {

// Angle reduced into [0, 360); 0 for one that is not finite.
double wrap360(double deg);
// Angle reduced into [-180, 180).
double wrap180(double deg);

}  // namespace bench::sim
