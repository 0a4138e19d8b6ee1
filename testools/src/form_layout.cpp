/*
 * Saves and restores window placement as a text value in the user's registry, either the maximized
 * marker or "left,top,width,height". Parsing keeps each of the four numbers that reads as an
 * integer and leaves the rest empty, so a damaged value restores what it can. OntoScreens leaves a
 * restored window where it is when enough of its title strip lies on a screen, and otherwise fits
 * it onto the first screen. RestoredWindows remembers which names have already been restored.
 */
#include "testools/form_layout.h"

#include <algorithm>

#include "platform/registry.h"
#include "testools/string_utils.h"
#include "testools/tes_registry.h"

namespace testools {

namespace {

constexpr int kGripHeight = 30;  // the part of the top edge that holds a title bar
constexpr int kMinGripWidth = 50;  // pixels of it that must lie on a screen to drag the window

// Length of the shared part of [a0, a1) and [b0, b1), or 0 when they do not meet.
int Overlap(int a0, int a1, int b0, int b1) { return std::max(0, std::min(a1, b1) - std::max(a0, b0)); }

}  // namespace

std::string LayoutValueOf(bool maximized, const WindowBounds& b) {
  if (maximized) return kMaximizedLayout;
  return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.width) + "," +
         std::to_string(b.height);
}

StoredLayout ParseLayoutValue(const std::string& value) {
  StoredLayout layout;
  if (value == kMaximizedLayout) {
    layout.maximized = true;
    return layout;
  }
  // Splits on every comma and keeps empty pieces: "1,,3,4" gives four items with an empty second
  // one, and "" gives a single item.
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t comma = value.find(','); ; comma = value.find(',', start)) {
    items.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Any count other than four leaves all fields empty, while a piece that fails TryReadInteger
  // leaves only its own field empty.
  if (items.size() != 4) return layout;
  std::optional<int>* fields[] = {&layout.left, &layout.top, &layout.width, &layout.height};
  for (size_t i = 0; i < 4; ++i) {
    int32_t number = 0;
    if (TryReadInteger(items[i], number)) *fields[i] = number;
  }
  return layout;
}

bool RestoredWindows::FirstTime(const std::string& name) {
  const std::string entry = name + ",";
  // Whole entries only: "Form1," must not match inside "MainForm1,".
  if (("," + names_).find("," + entry) != std::string::npos) return false;
  // names_ holds comma-terminated names, so true comes back once per name.
  names_ += entry;
  return true;
}

WindowBounds OntoScreens(const WindowBounds& b, const std::vector<WindowBounds>& screens) {
  if (screens.empty()) return b;
  // For a window shorter or narrower than the limits, the whole window counts: a window 30 pixels
  // wide needs all 30 on the screen.
  const int gripHeight = std::min(kGripHeight, std::max(b.height, 1));
  const int neededWidth = std::min(kMinGripWidth, std::max(b.width, 1));
  // The window is kept when any one screen holds neededWidth columns of the top strip and at least
  // one row of it.
  for (const WindowBounds& s : screens) {
    const int across = Overlap(b.left, b.left + b.width, s.left, s.left + s.width);
    const int down = Overlap(b.top, b.top + gripHeight, s.top, s.top + s.height);
    if (across >= neededWidth && down > 0) return b;
  }
  const WindowBounds& screen = screens.front();
  WindowBounds moved = b;
  // Shrinking first keeps the clamp bounds ordered, since the upper bound then never falls below
  // the screen's left or top.
  moved.width = std::min(b.width, screen.width);
  moved.height = std::min(b.height, screen.height);
  moved.left = std::clamp(b.left, screen.left, screen.left + screen.width - moved.width);
  moved.top = std::clamp(b.top, screen.top, screen.top + screen.height - moved.height);
  return moved;
}

bool ReadLayoutValue(const std::string& key, const std::string& name, std::string& value) {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKey(key, true)) return false;
    // A missing value reads as an empty string and still counts as success; the result is false
    // only when the key cannot be opened.
    value = registry.ValueExists(name) ? registry.ReadString(name) : std::string();
    return true;
  });
}

bool WriteLayoutValue(const std::string& key, const std::string& name, const std::string& value) {
  return WithRegistryErrors([&] {
    platform::Registry registry(platform::HKEY_CURRENT_USER);
    if (!registry.OpenKey(key, true)) return false;
    registry.WriteString(name, value);
    return true;
  });
}

}  // namespace testools
