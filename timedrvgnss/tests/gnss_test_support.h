#pragma once
// Shared pieces of the module's tests: a host with a real settings file, a recording window and
// module side, a pty receiver, and sentences with their checksums.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "serial_fakes.h"  // pseudo-terminals and fake devices, from the port's tests
#include "test_support/pump.h"
#include "test_support/scoped_registry_folder.h"
#include "test_support/temp_folder.h"
#include "timedrvgnss/project_library.h"

namespace gnss_test {

// "$" + body + "*" + checksum + CR LF.
inline std::string Sentence(const std::string& body) {
  unsigned sum = 0;
  for (unsigned char c : body) sum ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
  return "$" + body + tail;
}

// Fresh folders for one test, removed with everything in them when the holder goes; a fixture
// declares its holder first, so that the folders outlive the module objects that write there.
class ScratchFolders {
 public:
  std::filesystem::path New(const std::string& name) { return folders_.emplace_back("gnss-" + name).Path(); }

 private:
  std::deque<test_support::TempFolder> folders_;
};

class FakeHost final : public IMainProjectForm {
 public:
  explicit FakeHost(std::string iniPath) : iniPath_(std::move(iniPath)) {}
  int32_t QueryInterface(const TGUID&, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  int32_t GetHostValue(int32_t Code, void** Value) override {
    if (Code == kHostValueDisplayMode) {
      *Value = &displayMode;
      return 0;
    }
    if (Code != kHostValueIniPath || iniPath_.empty()) return -1;
    *Value = const_cast<char*>(iniPath_.c_str());
    return 0;
  }
  int32_t HostCommand(int32_t, const TCommandArgs*) override { return -1; }
  int32_t displayMode = 0;

 private:
  std::string iniPath_;
};

struct RecordingWindow final : timedrvgnss::IGnssWindow {
  explicit RecordingWindow(timedrvgnss::TProjectLibrary& l) : library(l) {}
  void ShowSentence(const std::string& text) override { sentences.push_back(text); }
  void ShowSynchronisation(double m, double d, double, double t) override { syncs.push_back({m, d, t}); }
  void DsrChanged(bool) override {}
  void CtsChanged(bool) override {}
  void SetCaption(const std::string& c) override { caption = c; }
  void AddLogLine(const std::string& line) override { logLines.push_back(line); }
  void Activate() override { ++activations; }
  void Close() override {
    ++closes;
    library.WindowClosed();
  }
  struct Sync {
    double maxDelta, delta, target;
  };
  timedrvgnss::TProjectLibrary& library;
  std::vector<std::string> sentences, logLines;
  std::vector<Sync> syncs;
  std::string caption;
  int activations = 0, closes = 0;
};

struct RecordingUi final : timedrvgnss::IGnssModuleUi {
  timedrvgnss::IGnssWindow* CreateWindow(timedrvgnss::TProjectLibrary& library) override {
    window = std::make_unique<RecordingWindow>(library);
    ++windowsCreated;
    return window.get();
  }
  QIcon* NewLargeIcon() override { return nullptr; }
  QIcon* NewSmallIcon() override { return nullptr; }
  void LogToShell(const std::string& message) override { shellLog.push_back(message); }
  void HandleException(const std::exception_ptr& error) override {
    exceptions.push_back(platform::ExceptionClassName(error) + ": " + platform::ExceptionMessage(error));
  }
  std::unique_ptr<RecordingWindow> window;
  std::vector<std::string> shellLog, exceptions;
  int windowsCreated = 0;
};

inline void WriteIni(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// All journal lines of the folder, oldest file first.
inline std::vector<std::string> JournalLines(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& item : std::filesystem::directory_iterator(folder))
    if (const auto name = item.path().filename().string(); name.starts_with("TimeDrvGnss") && name.ends_with(".log"))
      files.push_back(item.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> lines;
  for (const auto& f : files)
    for (auto& l : ReadLines(f)) lines.push_back(l);
  return lines;
}

// A library object reading a real Tempora.ini in a scratch folder, its port on a pty.
class ModuleOnPty : public ::testing::Test {
 protected:
  void Open(const std::string& name, const std::string& extraSettings, bool withWindow = true) {
    folder = scratch.New(name);
    ini = folder / "Tempora.ini";
    WriteIni(ini, "[TimeDrvGnss]\nPort=" + pty.slavePath + "\nbAutoStart=1\n" + extraSettings);
    host = std::make_unique<FakeHost>(ini.string());
    library = std::make_unique<timedrvgnss::TProjectLibrary>(host.get(), &ui);
    library->Events.OnAttempt = [this](const timedrvgnss::TSyncAttempt& a) { attempts.push_back(a); };
    if (withWindow) library->ExecuteCommand(1);
  }
  // Sends bytes, then a marker sentence, and pumps until the window has shown the marker.
  void Feed(const std::string& bytes) {
    pty.Send(bytes + Sentence("GPTXT,marker," + std::to_string(++markers)));
    const std::string marker = "GPTXT,marker," + std::to_string(markers);
    ASSERT_TRUE(test_support::PumpUntil([&] {
      auto& s = ui.window->sentences;
      return !s.empty() && s.back().starts_with(marker);
    }, 5000)) << "marker " << markers << " not shown";
    ui.window->sentences.pop_back();
  }

  ScratchFolders scratch;
  comm_test::Pty pty;
  std::filesystem::path folder, ini;
  RecordingUi ui;
  std::unique_ptr<FakeHost> host;
  std::unique_ptr<timedrvgnss::TProjectLibrary> library;
  std::vector<timedrvgnss::TSyncAttempt> attempts;
  int markers = 0;
};

}  // namespace gnss_test
