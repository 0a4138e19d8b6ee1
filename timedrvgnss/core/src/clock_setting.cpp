/*
 * Turns one assembled RMC sentence into a clock correction and applies it. PrepareClockSetting
 * reads the receiver's UTC and adds the delay allowance. It then derives the target in one of two
 * ways: by a whole-hour offset checked against the earliest and latest dates, or, in correction
 * mode, by keeping the computer's hour and taking only minutes and seconds from the receiver.
 * FinishClockSetting runs only after a successful Prepare; it refuses corrections in the fixed
 * bands, or else sets the clock and records Set or SetDenied.
 */
#include "timedrvgnss/clock_setting.h"

#include <cmath>

#include "timedrvgnss/nmea_sentence.h"

namespace timedrvgnss {

namespace {

constexpr double kHoursPerDay = 24;
// Corrections in these bands (seconds, bounds excluded) are never applied; such an attempt still
// starts a new period.
constexpr double kBands[][2] = {{14, 16}, {29, 31}};

double Frac(double x) { return x - std::trunc(x); }

bool InRefusedBand(double seconds) {
  for (const auto& band : kBands)
    if (seconds > band[0] && seconds < band[1]) return true;
  return false;
}

}  // namespace

TSyncAttempt AttemptClockSetting(const std::string& buffer, const TSyncParams& params, platform::Clock& clock) {
  TSyncAttempt attempt;
  if (PrepareClockSetting(buffer, params, clock, attempt)) FinishClockSetting(attempt, clock);
  return attempt;
}

bool PrepareClockSetting(const std::string& buffer, const TSyncParams& params, platform::Clock& clock,
                         TSyncAttempt& attempt) {
  attempt = TSyncAttempt();
  if (!ExtractReceiverClock(buffer, attempt.ReceiverUtc)) return false;
  attempt.Talker = TalkerLetter(DisplayText(buffer));
  // DateTime counts days, so the millisecond allowance is scaled down: 100 ms adds 100 / kMsPerDay
  // of a day.
  const platform::DateTime receiver = attempt.ReceiverUtc + params.DelayMs / platform::kMsPerDay;
  const platform::DateTime now = clock.Now();

  if (params.HourOffset < kCorrectionMode) {
    // An offset of +3 hours adds 3 / 24 = 0.125 day to the receiver's UTC; a bound of 0 disables
    // its check below.
    attempt.Target = receiver + params.HourOffset / kHoursPerDay;
    if (params.EarliestTarget > 0 && attempt.Target < params.EarliestTarget) {
      attempt.Outcome = TSyncOutcome::BeforeBuildDate;
      return false;
    }
    if (params.LatestTarget > 0 && attempt.Target > params.LatestTarget) {
      attempt.Outcome = TSyncOutcome::FarFuture;
      return false;
    }
  } else {
    const double a = Frac(now * kHoursPerDay);  // position of each clock within its hour
    const double b = Frac(receiver * kHoursPerDay);
    // Example: a computer at 13:20:10 and a receiver at 10:20:12 give a ≈ 0.3361 and b ≈ 0.3367,
    // so the target is 13:20:12 and Delta is −2 s. A computer at 13:59:58 against a receiver at
    // 11:00:01 differs by about 0.999 within the hour and is refused.
    if (std::fabs(a - b) > 0.5) {
      attempt.Target = receiver;
      attempt.Outcome = TSyncOutcome::OutsideHalfHour;
      return false;
    }
    attempt.Target = (std::trunc(now * kHoursPerDay) + b) / kHoursPerDay;
  }
  // Positive when the computer's clock is ahead of the target.
  attempt.Delta = now - attempt.Target;
  return true;
}

void FinishClockSetting(TSyncAttempt& attempt, platform::Clock& clock) {
  // Whole milliseconds, so that a correction of exactly 16.0 s is not taken for 15.999999 s.
  const double seconds = std::round(std::fabs(attempt.Delta) * platform::kMsPerDay) / 1000.0;
  // A correction of 15.5 s is refused, while one of exactly 14.0 s or 16.0 s lies on a bound and
  // is applied.
  if (InRefusedBand(seconds)) {
    attempt.Outcome = TSyncOutcome::RefusedBand;
    return;
  }
  const bool set = clock.SetLocalTime(platform::DateTimeToSystemTime(attempt.Target));
  attempt.Outcome = set ? TSyncOutcome::Set : TSyncOutcome::SetDenied;
}

std::string OutcomeCause(TSyncOutcome outcome) {
  switch (outcome) {
    case TSyncOutcome::Set:
      return "";
    case TSyncOutcome::NotUsable:
      return "нет годного RMC";
    case TSyncOutcome::OutsideHalfHour:
      return "часы ЭВМ и приемника расходятся внутри часа больше чем на полчаса";
    case TSyncOutcome::BeforeBuildDate:
      return "дата приемника раньше даты сборки программы (сбой счета недель приемника?)";
    case TSyncOutcome::FarFuture:
      return "дата приемника более чем на 20 лет позже даты сборки программы (сбой счета недель приемника?)";
    case TSyncOutcome::SamplesDisagree:
      return "образцы периода не согласуются: согласных меньше половины";
    case TSyncOutcome::RefusedBand:
      return "поправка 14-16 с или 29-31 с не применяется";
    case TSyncOutcome::SetDenied:
      return "система не дала установить время (нужно членство в группе tessaro или право CAP_SYS_TIME)";
  }
  return "";
}

// Any value at or above kCorrectionMode reads as correction mode. An offset of 3 gives "смещение
// +3 ч" and −5 gives "смещение -5 ч", since to_string supplies the minus sign.
std::string ModeText(int32_t hourOffset) {
  if (hourOffset >= kCorrectionMode) return "коррекция минут и секунд";
  return std::string("смещение ") + (hourOffset >= 0 ? "+" : "") + std::to_string(hourOffset) + " ч";
}

}  // namespace timedrvgnss
