/*
 * TProjectLibrary is the host's plugin object: it owns the serial port, the settings read from the
 * host's INI file, and the corrections journal. Port callbacks and a periodic watch timer all
 * enter through AtEventBoundary, so their exceptions go to a handler instead of out to the caller.
 * Received bytes are time-stamped in OnRxChar, passed through ReceiveBytes into the assembler, and
 * reach OnSentence. OnSentence then samples the sentence, or sets the clock (or hands the time to
 * chrony) at most once per TimeDiscret seconds. Report and Note send outcomes to the journal, the
 * system journal, the window log and the events. Watch closes a lost device and reopens it while
 * waitingForReceiver_ is set.
 */
#include "timedrvgnss/project_library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "comm/comm_error.h"
#include "otherutils/monotonic_ticks.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/system_journal.h"
#include "timedrvgnss/build_date.h"
#include "timedrvgnss/date_text.h"
#include "timedrvgnss/journal_echo.h"
#include "timedrvgnss/nmea_sentence.h"
#include "timedrvgnss/sentence_timing.h"
#include "timedrvgnss/user_files.h"

namespace timedrvgnss {

// An exception from the event goes to ui_'s handler when there is one, and otherwise to the
// platform's handler; none passes back into the port or the timer.
template <typename F>
void TProjectLibrary::AtEventBoundary(F&& event) {
  try {
    event();
  } catch (...) {
    if (ui_)
      ui_->HandleException(std::current_exception());
    else
      platform::HandleException(std::current_exception());
  }
}

TProjectLibrary::TProjectLibrary(IMainProjectForm* host, IGnssModuleUi* ui, comm::SerialDeviceFactory deviceFactory,
                                 std::optional<platform::TimeServiceRoots> timeServices)
    : Port(comm::TCommProfile::GnssModule, std::move(deviceFactory)),
      Host(host),
      ui_(ui),
      timeServices_(std::move(timeServices)) {
  // Every callback captures this; the destructor kills the timer and closes the port, which ends
  // them.
  Port.OnRxChar = [this](comm::TCustomComm*, int32_t count) { AtEventBoundary([&] { OnRxChar(count); }); };
  Port.OnDsr = [this](comm::TCustomComm*) {
    AtEventBoundary([&] {
      if (window_) window_->DsrChanged(Port.GetModemSignal(2));
    });
  };
  Port.OnCts = [this](comm::TCustomComm*) {
    AtEventBoundary([&] {
      if (window_) window_->CtsChanged(Port.GetModemSignal(1));
    });
  };
  // Starting at 0 lets the first usable sentence in synchro mode set the clock at once.
  NextSyncTick = 0;
  watchTimer_ = platform::MessageQueue::ForCurrentThread().SetTimer(kWatchPeriodMs,
                                                                    [this] { AtEventBoundary([&] { Watch(); }); });
  // ReadSettings comes last because it may open the port and write notes, which needs the
  // callbacks and the timer already in place.
  ReadSettings();
}

TProjectLibrary::~TProjectLibrary() {
  // The timer is killed only when the current thread has a queue.
  if (auto* queue = platform::MessageQueue::CurrentOrNull()) queue->KillTimer(watchTimer_);
  if (window_) window_->Close();
  window_ = nullptr;
  Port.Close();
}

int32_t TProjectLibrary::QueryInterface(const TGUID& iid, void** object) {
  // Only IUnknown and IProjectLib are answered, and a successful query adds a reference.
  if (iid == IID_IUnknown || iid == IID_IProjectLib) {
    *object = static_cast<IProjectLib*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The object lives as long as the library file; reference counts free nothing.
uint32_t TProjectLibrary::AddRef() { return static_cast<uint32_t>(++refCount_); }
uint32_t TProjectLibrary::Release() { return static_cast<uint32_t>(--refCount_); }

// Every library command is refused with -1.
int32_t TProjectLibrary::LibraryCommand(int32_t, const TCommandArgs*) { return -1; }

int32_t TProjectLibrary::CloseLibrary() {
  if (window_) window_->Close();
  const bool wasOpen = Port.IsOpen();
  StopReception();
  // Returns -1 when the port had been open and 0 otherwise.
  return wasOpen ? -1 : 0;
}

int32_t TProjectLibrary::GetVisualDescriptions(TVisualDescriptionList* List) {
  if (!List) return -1;
  // One record describes the open-window command; without ui_ its icons are null.
  auto* record = new TVisualDescription;
  record->Id = kCommandOpenWindow;
  record->Caption = kButtonCaption;
  record->LargeIcon = ui_ ? ui_->NewLargeIcon() : nullptr;
  record->SmallIcon = ui_ ? ui_->NewSmallIcon() : nullptr;
  List->push_back(record);
  return 0;
}

int32_t TProjectLibrary::ExecuteCommand(int32_t Id) {
  if (Id != kCommandOpenWindow) return -1;
  // A second command activates the existing window instead of opening another. Without ui_ nothing
  // opens, yet the result is still 0.
  if (!window_) {
    if (ui_) window_ = ui_->CreateWindow(*this);
  } else {
    window_->Activate();
  }
  return 0;
}

std::string TProjectLibrary::SettingsPath() const {
  void* value = nullptr;
  // The host's value is read as a C string; a missing host, a failure or a null value gives "".
  if (!Host || Host->GetHostValue(kHostValueIniPath, &value) != 0 || !value) return {};
  return static_cast<const char*>(value);
}

int32_t TProjectLibrary::HostDisplayMode() const {
  void* value = nullptr;
  if (!Host || Host->GetHostValue(kHostValueDisplayMode, &value) != 0 || !value) return -1;
  // The host's value is read as a 32-bit integer, with -1 when it is absent.
  return *static_cast<const int32_t*>(value);
}

void TProjectLibrary::ReadSettings() {
  // Reception stops before reading; only auto-start below opens the port again.
  StopReception();
  const std::string path = SettingsPath();
  // Without a settings path all fields keep their current values and the port stays closed.
  if (path.empty()) return;
  try {
    const platform::IniFile ini(path);
    const char* s = kSettingsSection;
    Port.SetDeviceName(ini.ReadString(s, "Port", "COM1"));
    Port.SetBaudRate(static_cast<uint32_t>(ini.ReadInteger(s, "BaudRate", 9600)));
    Port.SetStopbits(static_cast<uint8_t>(ini.ReadInteger(s, "Stopbits", 0)));
    Port.SetParity(static_cast<uint8_t>(ini.ReadInteger(s, "Parity", 0)));
    Port.SetDatabits(static_cast<uint8_t>(ini.ReadInteger(s, "Databits", 8)));
    HourOffset = ini.ReadInteger(s, "HourOffset", kCorrectionMode);
    TimeDiscret = ini.ReadInteger(s, "TimeDiscret", 60);
    bAutoStart = ini.ReadBool(s, "bAutoStart", false);
    bSynchroMode = ini.ReadBool(s, "bSynchroMode", false);
    bCorrectionsJournal = ini.ReadBool(s, "bCorrectionsJournal", true);
    bAddTransmissionTime = ini.ReadBool(s, "bAddTransmissionTime", false);
    ReadTimingSettings(ini);
    ClockSink = ini.ReadInteger(s, "ClockSink", kClockSinkSetClock);
    ChronySocket = ini.ReadString(s, "ChronySocket", kDefaultChronySocket);
    // The journal is rebuilt on every read, which resets its leap and pruning state. An empty
    // folder turns it off when bCorrectionsJournal is false.
    journal_ = TCorrectionsJournal(bCorrectionsJournal ? UserFilesFolder(path) : std::filesystem::path());
    ReadEventSettings(ini);
    if (bAutoStart) {
      try {
        Start();
      } catch (const std::exception& error) {
        // Stays stopped, but says so, and takes the receiver as soon as it appears.
        Note(kNotePortNotOpened, error.what(), true);
        // With this flag set, Watch retries Start every kReopenPeriodMs.
        waitingForReceiver_ = true;
        lastReopenTick_ = otherutils::MonotonicTicks();
      }
    }
  } catch (...) {
  }
}

void TProjectLibrary::WriteSettings() {
  // The port is left closed after saving; callers have to Start again.
  StopReception();
  const std::string path = SettingsPath();
  if (path.empty()) return;
  try {
    platform::IniFile ini(path);
    const char* s = kSettingsSection;
    // Only the port, the offset, the period and two flags are written; keys such as the journal,
    // timing and sink ones keep their values in the file.
    ini.WriteString(s, "Port", Port.DeviceName());
    ini.WriteInteger(s, "BaudRate", static_cast<int32_t>(Port.BaudRate()));
    ini.WriteInteger(s, "Stopbits", Port.Stopbits());
    ini.WriteInteger(s, "Parity", Port.Parity());
    ini.WriteInteger(s, "Databits", Port.Databits());
    ini.WriteInteger(s, "HourOffset", HourOffset);
    ini.WriteInteger(s, "TimeDiscret", TimeDiscret);
    ini.WriteBool(s, "bAutoStart", bAutoStart);
    ini.WriteBool(s, "bSynchroMode", bSynchroMode);
  } catch (...) {
  }
}

void TProjectLibrary::Start() {
  try {
    // Only an ECommError adds a permission hint note. Every failure is rethrown, so the caller
    // sees the port's own error.
    Port.Open();
  } catch (const comm::ECommError& error) {
    // The message shown stays the port's own; the log and the journal also say what to change.
    if (const std::string hint = comm::PortPermissionHint(Port.DeviceName(), error.ErrorCode()); !hint.empty()) {
      Note("порт не открыт", hint, true);
    }
    throw;
  }
  waitingForReceiver_ = false;
  // Per-run state is reset here. lastFailure_ becomes NotUsable, so the first failure of this run
  // is journaled.
  MaxDelta = 0;
  MaxDeltaTime = platform::Now();
  deniedReported_ = false;
  lastFailure_ = TSyncOutcome::NotUsable;
  if (window_) window_->SetCaption(std::string(kButtonCaption) + " (" + Port.DeviceName() + ")");
  StartTiming();
  // The other-service check runs once per start; StopReception clears the flag.
  if (bSynchroMode && !bMeasureOnly && !timeServiceChecked_) {
    timeServiceChecked_ = true;
    WarnOfOtherTimeService();
  }
}

void TProjectLibrary::StopReception() {
  // Clearing the flag also stops Watch from reopening a port that was deliberately stopped.
  waitingForReceiver_ = false;
  timeServiceChecked_ = false;
  // Dropping the sink makes the next hand-over build a new one with the current ChronySocket.
  handOver_.reset();
  Port.Close();
}

void TProjectLibrary::WarnOfOtherTimeService() {
  if (!timeServices_) return;
  // An empty name means no other time service was found.
  const std::string other = platform::OtherTimeService(*timeServices_);
  // chronyd is the sink's own daemon, not a rival, when the module hands it the time.
  if (!other.empty() && !(ClockSink == kClockSinkChrony && other == "chronyd"))
    Note(kNoteOtherTimeService, platform::OtherTimeServiceWarning(other), true);
}

void TProjectLibrary::OnRxChar(int32_t count) {
  // A non-positive count, or a read that returns nothing, is ignored.
  if (count <= 0) return;
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  const int32_t read = Port.Read(bytes.data(), count);
  if (read <= 0) return;
  // Each byte's arrival: the port's stamp of its batch, the bytes before and after it at the
  // line's pace.
  const double charMs = PortCharTimeMs();
  // Without a stamp from the port, the current steady time stands in as the batch's stamp.
  const auto arrival = Port.RxArrival();
  const double stampMs = arrival ? SteadyMs(arrival->At) : SteadyMs(std::chrono::steady_clock::now());
  // The first byte is placed (n - 1) character times before the stamp, where n is the port's
  // waiting count at the stamp or else the bytes read. With 10 bytes at 1.0417 ms and a stamp of
  // 500 ms, the first byte falls at 490.625 ms.
  const double firstMs = stampMs - (arrival ? arrival->Waiting - 1 : read - 1) * charMs;
  ReceiveBytes(bytes.data(), static_cast<size_t>(read), firstMs, charMs);
}

void TProjectLibrary::ReceiveBytes(const uint8_t* bytes, size_t count, double tick, double msPerByte) {
  // The assembler calls back once per complete sentence with the tick of its '$'; the LF tick is
  // read from the assembler inside that callback.
  assembler_.Feed(
      bytes, count, tick,
      [&](const std::string& buffer, double dollarTick) { OnSentence(buffer, dollarTick, assembler_.LfTick()); },
      msPerByte);
}

void TProjectLibrary::OnSentence(const std::string& buffer, double dollarTick, double lfTick) {
  // Per-sentence sampling takes precedence over the periodic setting.
  if (SamplesEachSentence()) {
    OnSampledSentence(buffer, dollarTick, lfTick);
  } else if (bSynchroMode && otherutils::MonotonicTicks() > NextSyncTick) {
    // The period in 64-bit arithmetic: periods up to the dialog's limit do not overflow.
    if (RunClockSetting(buffer, dollarTick, lfTick))
      NextSyncTick = otherutils::MonotonicTicks() + static_cast<double>(TimeDiscret) * 1000.0;
  }
  // Every sentence is shown, whether or not the clock was touched.
  if (window_) window_->ShowSentence(DisplayText(buffer));
}

bool TProjectLibrary::RunClockSetting(const std::string& buffer, double dollarTick, double lfTick) {
  TSyncParams params;
  params.HourOffset = HourOffset;
  params.EarliestTarget = BuildDate();
  // The receiver's time must fall between the build date and LatestReceiverDate to be used.
  params.LatestTarget = LatestReceiverDate();
  const auto delay = SentenceDelayMs(buffer, dollarTick, lfTick, ReceiverDelayMs, bAddTransmissionTime);
  // Without a delay estimate the sentence is skipped, and false keeps NextSyncTick unchanged.
  if (!delay) return false;
  params.DelayMs = *delay;
  // ClockSink 1: the usable RMC's time and arrival go to the daemon, which takes every sample;
  // no clock is set and no period starts.
  if (ClockSink == kClockSinkChrony) {
    // The daemon takes the time at the LF's arrival and measures the wait since then itself, so
    // the compensated delay gives back the part that brought the time up to now.
    const double lfArrival = bAddTransmissionTime ? std::min(lfTick, assembler_.BestLfTick()) : lfTick;
    // For example, with a delay of 120 ms and 30 ms since the LF, the daemon is given 90 ms.
    // Without transmission time the wait is taken as 0.
    const double waitedMs = bAddTransmissionTime ? std::max(0.0, SteadyNowMs() - lfArrival) : 0.0;
    HandOverToSink(buffer, params.DelayMs - waitedMs, lfArrival);
    return false;
  }
  TSyncAttempt attempt;
  try {
    // An exception from the attempt is swallowed and nothing is reported.
    attempt = AttemptClockSetting(buffer, params, platform::CurrentClock());
  } catch (...) {
    return false;
  }
  Report(attempt);
  return attempt.Succeeded();
}

void TProjectLibrary::Report(const TSyncAttempt& attempt, const TSampleEstimate* estimate) {
  const TSyncOutcome outcome = attempt.Outcome;
  if (attempt.ClockSet()) {
    // The maximum is kept by magnitude, so -0.5 replaces +0.3.
    if (std::fabs(attempt.Delta) > std::fabs(MaxDelta)) {
      MaxDelta = attempt.Delta;
      MaxDeltaTime = platform::Now();
    }
    if (window_) window_->ShowSynchronisation(MaxDelta, attempt.Delta, MaxDeltaTime, attempt.Target);
  }
  const bool failing = !attempt.Succeeded();
  // A failure with the same outcome as the last one is not journaled again. A success resets
  // lastFailure_, so a later failure is written again.
  const bool repeated = failing && outcome == lastFailure_;
  // NotUsable outcomes leave lastFailure_ alone and are never journaled.
  if (outcome != TSyncOutcome::NotUsable) lastFailure_ = failing ? outcome : TSyncOutcome::NotUsable;
  if (outcome != TSyncOutcome::NotUsable && !repeated) {
    char correction[32];
    // Delta is in days; times kMsPerDay it gives signed milliseconds, such as "+250".
    std::snprintf(correction, sizeof correction, "%+.0f", attempt.Delta * platform::kMsPerDay);
    TJournalEntry entry;
    entry.Event = outcome == TSyncOutcome::Set ? "установлено" : "не установлено";
    entry.Target = FormatMoment(kMomentFormat, attempt.Target);
    // A failure leaves the correction empty, so the system journal line omits it.
    entry.CorrectionMs = failing ? "" : correction;
    entry.Mode = ModeText(HourOffset);
    entry.Talker = TalkerName(attempt.Talker);
    entry.Cause = OutcomeCause(outcome);
    // ", " inside the cause: "; " separates the journal's fields.
    if (estimate) entry.Cause += (entry.Cause.empty() ? "" : ", ") + EstimateText(*estimate);
    journal_.Append(platform::Now(), entry);
    SendClockEvent(attempt, entry);
    platform::SystemJournalLine(SystemJournalText(entry));
    if (estimate && window_) window_->AddLogLine("Поправка " + EstimateText(*estimate));
    if (outcome != TSyncOutcome::Set && window_)
      window_->AddLogLine("Время не установлено: " + entry.Cause + " (цель " + entry.Target + ")");
    // Only the first denial since Start reaches the shell log; Start clears deniedReported_.
    if (outcome == TSyncOutcome::SetDenied && !deniedReported_ && ui_) {
      ui_->LogToShell("TimeDrvGnss: " + entry.Cause);
    }
    if (outcome == TSyncOutcome::SetDenied) deniedReported_ = true;
  }
  // Listeners see every attempt, repeated and NotUsable ones included.
  if (Events.OnAttempt) Events.OnAttempt(attempt);
}

// Sends a free-form event to the same four outputs as Report, without target or correction fields.
void TProjectLibrary::Note(const std::string& event, const std::string& cause, bool toShellLog) {
  TJournalEntry entry;
  entry.Event = event;
  entry.Cause = cause;
  journal_.Append(platform::Now(), entry);
  SendNoteEvent(entry);
  platform::SystemJournalLine(SystemJournalText(entry));
  if (window_) window_->AddLogLine(event + ": " + cause);
  if (toShellLog && ui_) ui_->LogToShell("TimeDrvGnss: " + event + ": " + cause);
}

void TProjectLibrary::Watch() {
  try {
    if (Port.IsOpen() && Port.DeviceLost()) {
      const std::string name = Port.DeviceName();
      Port.Close();
      Note(kNoteReceiverLost, "устройство " + name + " недоступно, порт закрыт", true);
      // A lost device is reopened automatically only when auto-start is on.
      waitingForReceiver_ = bAutoStart;
      lastReopenTick_ = otherutils::MonotonicTicks();
    }
    // Reopening is tried at most once per kReopenPeriodMs. The tick is updated before Start, so a
    // failure also waits out a full period.
    if (waitingForReceiver_ && !Port.IsOpen() && otherutils::MonotonicTicks() - lastReopenTick_ >= kReopenPeriodMs) {
      lastReopenTick_ = otherutils::MonotonicTicks();
      try {
        Start();
        // A successful Start clears waitingForReceiver_; a failure is swallowed and the waiting
        // continues.
        Note(kNoteReceiverBack, "порт " + Port.DeviceName() + " открыт", true);
      } catch (...) {
      }
    }
  } catch (...) {
  }
}

}  // namespace timedrvgnss
