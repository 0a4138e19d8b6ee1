#pragma once
// Window layouts kept in the registry: the stored text ("Maximized" or "left,top,width,height"),
// the once-per-name rule of restoring, and bringing a position that lies off every screen back
// onto one. No widgets here; the export applies the result to the window.
#include <optional>
#include <string>
#include <vector>

namespace testools {

inline constexpr const char* kMaximizedLayout = "Maximized";

struct WindowBounds {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const WindowBounds&) const = default;
};

std::string LayoutValueOf(bool maximized, const WindowBounds& bounds);

// What a stored text asks for: maximized, or each of the four bounds that reads as an integer.
// A text without exactly four items asks for nothing.
struct StoredLayout {
  bool maximized = false;
  std::optional<int> left, top, width, height;
  bool Empty() const { return !maximized && !left && !top && !width && !height; }
};
StoredLayout ParseLayoutValue(const std::string& value);

// The names of windows already restored; each is restored once per library lifetime.
class RestoredWindows {
 public:
  // True the first time for a name (which is then recorded).
  bool FirstTime(const std::string& name);

 private:
  std::string names_;  // each name followed by ","
};

// Bounds that still show a grip of the window (a strip of its top edge, where the title bar
// is) on one of `screens`, or else moved onto the first screen, shrunk to fit it.
WindowBounds OntoScreens(const WindowBounds& bounds, const std::vector<WindowBounds>& screens);

// Reads and writes the layout value `name` of HKEY_CURRENT_USER\<key>. Reading gives "" when
// the key or value is missing; a value that is not a text raises ERegistryException. False
// when the key cannot be opened or created.
bool ReadLayoutValue(const std::string& key, const std::string& name, std::string& value);
bool WriteLayoutValue(const std::string& key, const std::string& name, const std::string& value);

}  // namespace testools
