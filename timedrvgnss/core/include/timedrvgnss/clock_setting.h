#pragma once
// One clock-setting attempt from a complete sentence: the target local time from the
// receiver's UTC time, the refusals, and the setting of the local clock.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/datetime.h"

namespace timedrvgnss {

// HourOffset of this value or more selects the correction of minutes and seconds only.
inline constexpr int32_t kCorrectionMode = 100;

enum class TSyncOutcome {
  NotUsable,        // not an RMC sentence with a valid time: failure, tried again next sentence
  OutsideHalfHour,  // correction mode: clocks more than half an hour apart within the hour (failure)
  BeforeBuildDate,  // hour-offset mode: a target before the program was built (failure)
  FarFuture,        // hour-offset mode: a target too long after the program was built (failure)
  SamplesDisagree,  // filtered: too few of the period's samples agree for an estimate (failure)
  RefusedBand,      // a correction of 14-16 s or 29-31 s: not set, counts as success
  Set,              // the clock was set
  SetDenied,        // the system refused to set the clock: counts as success
};

struct TSyncParams {
  int32_t HourOffset = kCorrectionMode;
  // Added to the receiver's time: how long after the named second the sentence was complete.
  double DelayMs = 0;
  // No target before this day is set in hour-offset mode (0: no lower bound).
  platform::DateTime EarliestTarget = 0;
  // No target after this moment is set in hour-offset mode (0: no upper bound).
  platform::DateTime LatestTarget = 0;
};

struct TSyncAttempt {
  TSyncOutcome Outcome = TSyncOutcome::NotUsable;
  platform::DateTime ReceiverUtc = 0;
  platform::DateTime Target = 0;
  platform::DateTime Delta = 0;  // computer minus target, days: positive when the computer was ahead
  char Talker = '\0';
  // Success for the period: the next attempt waits for TimeDiscret seconds.
  bool Succeeded() const {
    return Outcome == TSyncOutcome::RefusedBand || Outcome == TSyncOutcome::Set || Outcome == TSyncOutcome::SetDenied;
  }
  bool ClockSet() const { return Outcome == TSyncOutcome::Set || Outcome == TSyncOutcome::SetDenied; }
};

TSyncAttempt AttemptClockSetting(const std::string& buffer, const TSyncParams& params, platform::Clock& clock);
// The attempt in two steps. Prepare takes the receiver's time and computes the target and the
// correction against the clock's now; false (with the refusal in Outcome) when there is nothing
// to set. Finish applies the refusal bands to Delta and sets the clock to Target.
bool PrepareClockSetting(const std::string& buffer, const TSyncParams& params, platform::Clock& clock,
                         TSyncAttempt& attempt);
void FinishClockSetting(TSyncAttempt& attempt, platform::Clock& clock);

// Why an attempt did not set the clock, for the journal and the logs ("" when it did).
std::string OutcomeCause(TSyncOutcome outcome);
// "смещение +3 ч" or "коррекция минут и секунд".
std::string ModeText(int32_t hourOffset);

}  // namespace timedrvgnss
