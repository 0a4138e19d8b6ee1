// tavor-sim: a Tavor-1 device on a pseudo-terminal. Prints the slave path, then serves the
// line until stdin says "quit" or a TERM/INT signal comes. Commands on stdin, one per line:
//   offset <seconds>     device clock = computer clock + offset
//   status <hex>         status byte of the time reply (e.g. 80)
//   password <digits>    write password the device accepts
//   garbage <n>          bytes before the start byte of a time reply
//   trailing <n>         bytes between the status byte and the checksum
//   fault <none|silent|late|checksum|short|unplugged>
//   plug                 a new pty after "fault unplugged" (the new path is printed)
//   quit
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/registry.h"
#include "tavor_simulator.h"

namespace {

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

void Usage() {
  std::fprintf(stderr,
               "usage: tavor-sim [--com N] [--offset SECONDS] [--status HEX] [--password DIGITS]\n"
               "                 [--garbage N] [--trailing N] [--fault MODE]\n"
               "  --com N  also maps COMN to the pty in the registry\n"
               "           (HKEY_LOCAL_MACHINE\\Software\\Korvex\\SerialPorts\\COMN)\n");
}

void MapComPort(int com, const std::string& path) {
  platform::Registry reg(platform::HKEY_LOCAL_MACHINE);
  if (reg.OpenKey("Software\\Korvex\\SerialPorts", true)) {
    reg.WriteString("COM" + std::to_string(com), path);
    std::printf("tavor-sim: COM%d -> %s\n", com, path.c_str());
  } else {
    std::fprintf(stderr, "tavor-sim: cannot write the COM%d mapping to the registry\n", com);
  }
}

bool Apply(tavorsim::TavorSimulator& sim, const std::string& word, const std::string& value) {
  try {
    if (word == "offset") sim.SetClockOffsetMs(std::stod(value) * 1000.0);
    else if (word == "status") sim.SetStatus(static_cast<uint8_t>(std::stoul(value, nullptr, 16)));
    else if (word == "password") sim.SetPassword(value);
    else if (word == "garbage") sim.SetGarbage(std::stoi(value));
    else if (word == "trailing") sim.SetTrailing(std::stoi(value));
    else if (word == "fault") {
      tavorsim::Fault fault;
      if (!tavorsim::ParseFault(value, fault)) return false;
      sim.SetFault(fault);
    } else return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  tavorsim::TavorSimulator sim([](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  int com = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || i + 1 >= argc) {
      Usage();
      return arg == "--help" || arg == "-h" ? 0 : 2;
    }
    const std::string value = argv[++i];
    if (arg == "--com") com = std::atoi(value.c_str());
    else if (arg.rfind("--", 0) != 0 || !Apply(sim, arg.substr(2), value)) {
      Usage();
      return 2;
    }
  }
  if (!sim.Start()) {
    std::fprintf(stderr, "tavor-sim: no pseudo-terminal available\n");
    return 1;
  }
  std::printf("tavor-sim: device on %s\n", sim.SlavePath().c_str());
  if (com > 0) MapComPort(com, sim.SlavePath());
  std::fflush(stdout);

  // Commands come from stdin on a thread of their own, so that a signal ends the program
  // even while stdin stays open.
  std::thread input([&] {
    std::string line;
    while (!gStop && std::getline(std::cin, line)) {
      std::istringstream in(line);
      std::string word, value;
      in >> word >> value;
      if (word.empty()) continue;
      if (word == "quit") break;
      if (word == "plug") {
        if (sim.Start()) {
          std::printf("tavor-sim: device on %s\n", sim.SlavePath().c_str());
          if (com > 0) MapComPort(com, sim.SlavePath());
        }
      } else if (!Apply(sim, word, value)) {
        std::printf("tavor-sim: unknown command '%s'\n", line.c_str());
      } else {
        std::printf("tavor-sim: %s %s\n", word.c_str(), value.c_str());
      }
      std::fflush(stdout);
    }
    if (std::cin.eof() && !gStop) return;  // stdin closed: keep serving until a signal
    gStop = true;
  });
  input.detach();
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  sim.Stop();
  std::printf("tavor-sim: stopped\n");
  return 0;
}
