#pragma once
// TProjectLibrary, the module's single library object: the library interface of the shell, the
// settings in the shell's settings file, the receiver's port, reception, clock setting, the
// corrections journal and the watch over a receiver that goes away.
//
// Everything runs on the shell's main thread; the port's events arrive there through the
// thread's platform::MessageQueue.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clockevents/clock_event_sender.h"
#include "comm/comm.h"
#include "contract/module_contract.h"
#include "platform/datetime.h"
#include "platform/ini_file.h"
#include "platform/message_queue.h"
#include "platform/time_service_probe.h"
#include "timedrvgnss/clock_setting.h"
#include "timedrvgnss/corrections_journal.h"
#include "timedrvgnss/module_ui.h"
#include "timedrvgnss/sample_filter.h"
#include "timedrvgnss/sentence_assembler.h"
#include "timedrvgnss/sink_hand_over.h"

namespace platform {
class IniFile;
}

namespace timedrvgnss {

inline constexpr const char* kSettingsSection = "TimeDrvGnss";

// Names of the journal's notes that are also clock events (clock_events_hook.cpp).
inline constexpr const char* kNotePortNotOpened = "порт не открыт при автоматическом старте";
inline constexpr const char* kNoteReceiverLost = "приемник пропал";
inline constexpr const char* kNoteReceiverBack = "приемник снова на связи";
inline constexpr const char* kNoteOtherTimeService = "другая служба времени";
inline constexpr const char* kButtonCaption = "Синхронизация NMEA-0183";
inline constexpr int32_t kCommandOpenWindow = 1;
// How often the library looks for a receiver that went away, and retries it when bAutoStart.
inline constexpr uint32_t kWatchPeriodMs = 1000;
inline constexpr double kReopenPeriodMs = 3000;

// Observers of the library's work, for the window and for tests.
struct TLibraryEvents {
  // After every clock-setting attempt.
  std::function<void(const TSyncAttempt&)> OnAttempt;
  // After every usable RMC handed to the clock sink (ClockSink 1).
  std::function<void(const THandOver&)> OnHandOver;
};

class TProjectLibrary final : public IProjectLib {
 public:
  // `ui` may be null (no window, no icons, no shell log); `deviceFactory` empty: real ttys;
  // `timeServices`: where to look for another program that disciplines the clock; the module
  // passes the system's (platform::TimeServiceRoots{}), none looks nowhere.
  TProjectLibrary(IMainProjectForm* host, IGnssModuleUi* ui, comm::SerialDeviceFactory deviceFactory = {},
                  std::optional<platform::TimeServiceRoots> timeServices = std::nullopt);
  ~TProjectLibrary();
  TProjectLibrary(const TProjectLibrary&) = delete;
  TProjectLibrary& operator=(const TProjectLibrary&) = delete;

  // IProjectLib
  int32_t QueryInterface(const TGUID& iid, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  int32_t LibraryCommand(int32_t Code, const TCommandArgs* Args) override;
  int32_t CloseLibrary() override;
  int32_t GetVisualDescriptions(TVisualDescriptionList* List) override;
  int32_t ExecuteCommand(int32_t Id) override;

  void ReadSettings();
  void WriteSettings();
  // Opens the port; a port that does not open raises comm::ECommError. With clock setting on, the
  // first opening after a stop warns once when another time service keeps the clock.
  void Start();
  // Closes the port and gives up waiting for a lost receiver (the operator's stop).
  void StopReception();
  // The receive handler's work on bytes read from the port at `tick` (ms, tick counter):
  // assembly, clock setting, display. OnRxChar calls it; the fuzz target calls it directly.
  // With `msPerByte`, byte i arrived at tick + i * msPerByte (the arrival time of each byte,
  // from the port's stamp and the line's pace).
  void ReceiveBytes(const uint8_t* bytes, size_t count, double tick, double msPerByte = 0);
  // The window has closed and freed itself.
  void WindowClosed() { window_ = nullptr; }
  IGnssWindow* Window() const { return window_; }

  comm::TComm Port;
  bool bAutoStart = false;
  bool bSynchroMode = false;
  int32_t HourOffset = 0;
  int32_t TimeDiscret = 0;
  double NextSyncTick = 0;
  platform::DateTime MaxDelta = 0;
  platform::DateTime MaxDeltaTime = 0;
  // Beyond the nine keys: the journal, and the delay compensation (both off: none).
  bool bCorrectionsJournal = true;
  bool bAddTransmissionTime = false;
  // Where the time goes: kClockSinkSetClock (set the clock) or kClockSinkChrony (hand it to
  // chronyd through ChronySocket, set nothing).
  int32_t ClockSink = kClockSinkSetClock;
  std::string ChronySocket = kDefaultChronySocket;

  // Clock events to the event server (keys EventCode, EventServer; EventCode 0: none).
  clockevents::TClockEventSettings EventSettings;
  const clockevents::TClockEventSender* ClockEvents() const { return clockEvents_.get(); }
  double ReceiverDelayMs = 0;  // fractions of a millisecond allowed
  // 0: one sentence sets the clock; 1: every usable RMC of a period gives a sample, and the
  // period's setting uses their robust estimate (sample_filter.h).
  int32_t SampleFilter = 0;
  // Reception with the clock left alone: the journal reports, once a period, the median delay
  // of the receiver against a clock that another service keeps (the calibration of ReceiverDelayMs).
  bool bMeasureOnly = false;

  TLibraryEvents Events;
  const TSentenceAssembler& Assembler() const { return assembler_; }
  // The settings path the shell handed out, "" when none.
  std::string SettingsPath() const;
  // The shell's display mode (0 normal, 1 app-bar), or -1 when the shell does not say.
  int32_t HostDisplayMode() const;
  const TCorrectionsJournal& Journal() const { return journal_; }

 private:
  // Runs one event of the port or a timer; what it throws goes to the shell (IGnssModuleUi).
  template <typename F>
  void AtEventBoundary(F&& event);
  void OnRxChar(int32_t count);
  void OnSentence(const std::string& buffer, double dollarTick, double lfTick);
  bool RunClockSetting(const std::string& buffer, double dollarTick, double lfTick);
  void Report(const TSyncAttempt& attempt, const TSampleEstimate* estimate = nullptr);
  // Timing of the line (project_library_timing.cpp): the arrival ticks are steady-clock ms.
  void ReadTimingSettings(const platform::IniFile& ini);
  void StartTiming();
  double PortCharTimeMs() const;
  // The delay to add to the receiver's time for this sentence: `receiverDelayMs`, and with
  // `compensate` its computed line time and the time since its LF arrived. None for a stalled
  // sentence (journaled once) or one whose arrival time cannot be right.
  std::optional<double> SentenceDelayMs(const std::string& buffer, double dollarTick, double lfTick,
                                        double receiverDelayMs, bool compensate);
  // With ClockSink 1 every sentence goes to the daemon, which does its own filtering.
  bool SamplesEachSentence() const {
    return bMeasureOnly || (bSynchroMode && SampleFilter == 1 && ClockSink != kClockSinkChrony);
  }
  void OnSampledSentence(const std::string& buffer, double dollarTick, double lfTick);
  void ReportCalibration();
  void Note(const std::string& event, const std::string& cause, bool toShellLog);
  void Watch();
  void WarnOfOtherTimeService();
  // Clock events (clock_events_hook.cpp): the settings, and one event per journaled line.
  void ReadEventSettings(const platform::IniFile& ini);
  void SendClockEvent(const TSyncAttempt& attempt, const TJournalEntry& entry);
  void SendNoteEvent(const TJournalEntry& entry);
  void HandOverToSink(const std::string& buffer, double delayMs, double lfTick);  // library_sink.cpp

  std::atomic<int32_t> refCount_{0};
  IMainProjectForm* Host = nullptr;
  IGnssModuleUi* ui_ = nullptr;
  IGnssWindow* window_ = nullptr;
  TSentenceAssembler assembler_;
  TCorrectionsJournal journal_;
  platform::MessageQueue::TimerId watchTimer_ = 0;
  bool waitingForReceiver_ = false;
  double lastReopenTick_ = 0;
  bool deniedReported_ = false;       // the system's refusal, logged once per start
  std::optional<platform::TimeServiceRoots> timeServices_;
  bool timeServiceChecked_ = false;   // since the last stop: a lost receiver's return does not ask again
  TSyncOutcome lastFailure_ = TSyncOutcome::NotUsable;  // failing refusals journaled once per run
  std::unique_ptr<clockevents::TClockEventSender> clockEvents_;
  std::unique_ptr<TSinkHandOver> handOver_;  // ClockSink 1, made at the first sample of a run
  bool sinkDateReported_ = false;            // a receiver date before the build, once per run
  std::vector<double> samples_;  // this period's samples, ms (target minus computer clock)
  bool stallReported_ = false;   // stalled sentences journaled once until a good one comes
};

}  // namespace timedrvgnss
