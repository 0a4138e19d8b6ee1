#include <gtest/gtest.h>

#include <random>

#include "eventlink/client/daylight_span.h"
#include "otherutils/daylight_period.h"
#include "platform/datetime.h"

namespace eventlink {
namespace {

// The kept span must never answer differently from the full classification: times walk
// through whole years in uneven steps, and every millisecond around each transition is asked,
// in this process's zone (one with summer time) and in rules without daylight saving.
TEST(DaylightSpan, AnswersAsTheFullClassificationThroughYearsAndTransitions) {
  const otherutils::TDaylightRules& zone = otherutils::ProcessDaylightRules();
  ASSERT_NE(zone.DaylightBias, 0) << "the test runs in a zone with summer time";
  const otherutils::TDaylightRules noDaylight{};
  std::mt19937 random(17);
  for (const otherutils::TDaylightRules* rules : {&zone, &noDaylight}) {
    TDaylightSpan span;
    for (int year : {2010, 2024, 2025}) {
      double t = platform::EncodeDate(year, 1, 1) - 0.5;
      const double end = platform::EncodeDate(year + 1, 1, 1) + 0.5;
      while (t < end) {
        ASSERT_EQ(span.Period(*rules, t), otherutils::DaylightPeriodOf(*rules, t)) << year << ' ' << t;
        t += (random() % 600000 + 1) * platform::kOneMs;
      }
      for (const auto* rule : {&rules->StandardDate, &rules->DaylightDate}) {
        double moment;
        if (!otherutils::TransitionMoment(*rule, rules->DaylightBias, year, moment)) continue;
        for (double edge : {moment, moment - 1.0 / 24, moment + 1.0 / 24})
          // Upwards and then downwards, so that both ends of a kept span are crossed: whole
          // milliseconds and the halves either side of them, where rounding decides.
          for (int step = 0; step < 2 * 7 * 7; ++step) {
            const int k = step < 7 * 7 ? step : 2 * 7 * 7 - 1 - step;
            constexpr double kParts[] = {-0.5001, -0.5, -0.4999, 0.0, 0.4999, 0.5, 0.5001};
            const double x = edge + (k / 7 - 3 + kParts[k % 7]) * platform::kOneMs;
            ASSERT_EQ(span.Period(*rules, x), otherutils::DaylightPeriodOf(*rules, x)) << year << ' ' << x;
          }
      }
    }
    // Before the epoch and back: nothing kept goes wrong.
    for (double x : {-1000.25, 45000.5, -0.75, 45000.5})
      EXPECT_EQ(span.Period(*rules, x), otherutils::DaylightPeriodOf(*rules, x)) << x;
  }
}

}  // namespace
}  // namespace eventlink
