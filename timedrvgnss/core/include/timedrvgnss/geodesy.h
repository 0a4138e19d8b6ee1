#pragma once
// Distance between two points on the Krassovsky 1940 ellipsoid by Vincenty's inverse formula.
namespace timedrvgnss {

inline constexpr double kKrassovskyA = 6378245.0;        // semi-major axis, m
inline constexpr double kKrassovskyF = 1.0 / 298.3;      // flattening
// The iteration ends when lambda changes by less than this; in doubles that means "not at all"
// except near lambda = 0.
inline constexpr double kLambdaTolerance = 5e-31;
// Bound of the iteration: a converging pair ends within a few dozen steps.
inline constexpr int kMaxVincentyIterations = 1000;
// After the bound, a change of lambda below this (about 6 micrometres on the ground) is the
// iteration stepping between neighbouring doubles: its result stands.
inline constexpr double kLambdaSettled = 1e-12;

struct TDistance {
  double Metres = 0;
  bool Converged = false;  // false: nearly antipodal points, no usable result
  int Iterations = 0;
};

// From the control point to the current point, all in degrees.
TDistance VincentyDistance(double controlLatDeg, double controlLonDeg, double currentLatDeg, double currentLonDeg);

}  // namespace timedrvgnss
