/*
 * Gathers computer names from the resolver's host database and from the text output of a service
 * browser, then merges them into one list sorted without regard to case. Both sources drop local
 * names through IsLocalName. ResolverHostNames serialises walks with a static mutex, because the
 * host database cursor is shared process state.
 */
#include "testools/computer_names.h"

#include <netdb.h>
#include <strings.h>

#include <algorithm>
#include <mutex>
#include <sstream>

namespace testools {

namespace {

bool IsLocalName(const std::string& name) {
  // Both checks match prefixes regardless of case, so "localhost6" and any "ip6-..." name count as
  // local too.
  return name.empty() || strncasecmp(name.c_str(), "localhost", 9) == 0 || strncasecmp(name.c_str(), "ip6-", 4) == 0;
}

bool LessNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

}  // namespace

std::vector<std::string> ResolverHostNames() {
  // The host database walk keeps its position in the C library; one walk at a time.
  static std::mutex walk;
  std::lock_guard lock(walk);
  std::vector<std::string> names;
  ::sethostent(0);
  // sethostent rewinds the database, so each walk starts from the first entry.
  while (const hostent* host = ::gethostent()) {
    if (host->h_name != nullptr && !IsLocalName(host->h_name)) names.emplace_back(host->h_name);
  }
  ::endhostent();
  return names;
}

std::vector<std::string> AnnouncedHostNames(const std::string& browserOutput) {
  constexpr size_t kHostField = 6;
  std::vector<std::string> names;
  std::istringstream lines(browserOutput);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] != '=') continue;  // resolved entries only
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    // The host name is the seventh ';'-separated field; lines with fewer fields are skipped.
    if (fields.size() <= kHostField) continue;
    std::string host = fields[kHostField];
    // Strips a ".local" suffix in any case, so "printer.LOCAL" becomes "printer"; a name of
    // exactly ".local" is left as it is.
    if (host.size() > 6 && strcasecmp(host.c_str() + host.size() - 6, ".local") == 0) host.resize(host.size() - 6);
    // Duplicates are dropped here only on exact, case-sensitive matches.
    if (!IsLocalName(host) && std::find(names.begin(), names.end(), host) == names.end()) names.push_back(host);
  }
  return names;
}

std::vector<std::string> MergedComputerNames(std::vector<std::string> names) {
  std::stable_sort(names.begin(), names.end(), LessNoCase);
  // After the stable sort, unique keeps the first spelling of each name by input order: {"Beta",
  // "alpha", "BETA"} becomes {"alpha", "Beta"}.
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
              names.end());
  return names;
}

}  // namespace testools
