// The distance of the coordinates tab against an independent geodesic library on the same
// ellipsoid, and the bound of its iteration.
#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

#include "timedrvgnss/geodesy.h"

using timedrvgnss::VincentyDistance;

TEST(Geodesy, MatchesAnIndependentGeodesicWithinAMillimetre) {
  const GeographicLib::Geodesic krassovsky(timedrvgnss::kKrassovskyA, timedrvgnss::kKrassovskyF);
  struct Case {
    const char* name;
    double lat1, lon1, lat2, lon2;
  };
  const Case cases[] = {
      {"a few metres", 55.7522, 37.6156, 55.75224, 37.61563},
      {"one minute of latitude", 48.1173, 11.5166666667, 48.1339666667, 11.5166666667},
      {"across a city", 55.7522, 37.6156, 55.6, 37.9},
      {"Moscow to Vladivostok", 55.7522, 37.6156, 43.1155, 131.8855},
      {"across the equator and the date line", 60.0, 170.0, -45.0, -100.0},
      {"nearly antipodal, still converging", 10.0, 0.0, -10.5, 179.0},
  };
  for (const Case& c : cases) {
    double expected = 0;
    krassovsky.Inverse(c.lat1, c.lon1, c.lat2, c.lon2, expected);
    const auto d = VincentyDistance(c.lat1, c.lon1, c.lat2, c.lon2);
    EXPECT_TRUE(d.Converged) << c.name;
    EXPECT_NEAR(d.Metres, expected, 0.001) << c.name << ": " << d.Iterations << " iterations";
  }
  EXPECT_EQ(VincentyDistance(48.1, 11.5, 48.1, 11.5).Metres, 0);  // coincident points
}

TEST(Geodesy, EndsItsIterationForNearlyAntipodalPoints) {
  // Equatorial points 179.7 degrees apart: the iteration for lambda does not settle.
  const auto d = VincentyDistance(0.0, 0.0, 0.5, 179.7);
  EXPECT_FALSE(d.Converged);
  EXPECT_EQ(d.Iterations, timedrvgnss::kMaxVincentyIterations);
}
