// TProjectLibrary with ClockSink 1: the receiver's time goes to chronyd instead of the clock.
#include <cstdio>

#include "timedrvgnss/build_date.h"
#include "timedrvgnss/chrony_sock_sink.h"
#include "timedrvgnss/date_text.h"
#include "timedrvgnss/project_library.h"

namespace timedrvgnss {
namespace {

// The offset prints signed with six decimals, such as "+0.000250". The line ends with either the
// accepted mark or the sink's reason in brackets.
std::string SampleLine(const THandOver& handOver, const std::string& sink) {
  char offset[48];
  std::snprintf(offset, sizeof offset, "%+.6f с", handOver.Sample.OffsetSeconds);
  std::string line = "Передано " + sink + ": RMC " + FormatMoment(kMomentFormat, handOver.ReceiverUtc) +
                     " UTC, приемник впереди часов на " + offset;
  return line + (handOver.Result.Taken ? ", принято" : ", не принято (" + handOver.Result.Reason + ")");
}

}  // namespace

void TProjectLibrary::HandOverToSink(const std::string& buffer, double delayMs, double lfTick) {
  // The sink is built on the first offer with the ChronySocket of that moment. StopReception drops
  // it, so a changed socket takes effect after the next start.
  if (!handOver_) handOver_ = std::make_unique<TSinkHandOver>(std::make_unique<ChronySockSink>(ChronySocket));
  const std::optional<THandOver> handOver = handOver_->Offer(buffer, delayMs, lfTick, BuildDate());
  // An empty result leaves nothing to log, note or signal for this sentence.
  if (!handOver) return;
  if (handOver->BeforeEarliest) {
    // A receiver date before the build date is noted once, and noted again only after a sample has
    // passed this check, which resets the flag below.
    if (!sinkDateReported_) Note("не передано", OutcomeCause(TSyncOutcome::BeforeBuildDate), true);
    sinkDateReported_ = true;
    return;
  }
  sinkDateReported_ = false;
  const std::string sink = handOver_->Sink().Describe();
  // Every handed-over sample gets a log line. The journal notes below follow only changes of
  // state.
  if (window_) window_->AddLogLine(SampleLine(*handOver, sink));
  switch (handOver->Notice) {
    case TSinkNotice::FirstTaken:
      Note("передача времени", sink + " принимает отсчеты приемника, часы ЭВМ ведет он", true);
      break;
    case TSinkNotice::OutageBegan:
      Note("передача времени прервана",
           sink + ": " + handOver->Result.Reason + "; отсчеты отбрасываются, попытки продолжаются", true);
      break;
    case TSinkNotice::OutageEnded:
      Note("передача времени возобновлена", sink + " снова принимает отсчеты", true);
      break;
    case TSinkNotice::None:
      break;
  }
  // Listeners are called after the notes have been written, for every sample that passed the date
  // check.
  if (Events.OnHandOver) Events.OnHandOver(*handOver);
}

}  // namespace timedrvgnss
