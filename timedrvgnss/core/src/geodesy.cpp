/*
 * Computes the distance in metres between two points given in decimal degrees, using Vincenty's
 * inverse formula on the Krassovsky ellipsoid. The loop refines the longitude difference on the
 * auxiliary sphere, lambda, until its change falls below kLambdaTolerance. It gives up after
 * kMaxVincentyIterations or on a non-finite lambda, and in that case Converged is true only if the
 * last change is below kLambdaSettled. Metres is computed either way, so callers must check
 * Converged.
 */
#include "timedrvgnss/geodesy.h"

#include <cmath>
#include <numbers>

namespace timedrvgnss {

TDistance VincentyDistance(double controlLatDeg, double controlLonDeg, double currentLatDeg, double currentLonDeg) {
  // b is the semi-minor axis, derived from a and the flattening f.
  constexpr double a = kKrassovskyA, f = kKrassovskyF, b = a * (1 - f);
  constexpr double kRad = std::numbers::pi / 180;
  // These are the reduced latitudes, taken on the auxiliary sphere.
  const double U1 = std::atan((1 - f) * std::tan(controlLatDeg * kRad));
  const double U2 = std::atan((1 - f) * std::tan(currentLatDeg * kRad));
  const double L = (controlLonDeg - currentLonDeg) * kRad;
  const double sinU1 = std::sin(U1), cosU1 = std::cos(U1), sinU2 = std::sin(U2), cosU2 = std::cos(U2);

  TDistance result;
  double lambda = L, change = 0;
  double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
  for (;;) {
    const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
    sinSigma = std::sqrt(std::pow(cosU2 * sinLambda, 2) + std::pow(cosU1 * sinU2 - sinU1 * cosU2 * cosLambda, 2));
    cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
    sigma = std::atan2(sinSigma, cosSigma);
    // Coincident points give sinSigma 0. The guard avoids dividing by zero, and the distance then
    // comes out 0.
    const double sinAlpha = sinSigma == 0 ? 0 : cosU1 * cosU2 * sinLambda / sinSigma;
    cos2Alpha = 1 - sinAlpha * sinAlpha;
    // cos2Alpha is 0 for a line along the equator; the guard avoids dividing by it there.
    cos2SigmaM = cos2Alpha == 0 ? 0 : cosSigma - 2 * sinU1 * sinU2 / cos2Alpha;
    const double C = f / 16 * cos2Alpha * (4 + f * (4 - 3 * cos2Alpha));
    const double previous = lambda;
    lambda = L + (1 - C) * f * sinAlpha *
                     (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
    ++result.Iterations;
    change = std::fabs(lambda - previous);
    if (change < kLambdaTolerance) {
      result.Converged = true;
      break;
    }
    // A NaN lambda makes change NaN, which fails the comparison, so Converged stays false.
    if (result.Iterations >= kMaxVincentyIterations || !std::isfinite(lambda)) {
      result.Converged = change < kLambdaSettled;
      break;
    }
  }
  const double u2 = cos2Alpha * (a * a - b * b) / (b * b);
  const double A = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double B = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
  const double deltaSigma =
      B * sinSigma *
      (cos2SigmaM + B / 4 *
                        (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM) -
                         B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
  // This is the series correction of the arc, scaled by the semi-minor axis.
  result.Metres = b * A * (sigma - deltaSigma);
  return result;
}

}  // namespace timedrvgnss
