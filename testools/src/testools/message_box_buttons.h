#pragma once
// The button sets, icons and results of the family's message boxes, by the system's style
// flags: which buttons a box offers, which one is the default, and what Escape answers.
#include <cstdint>
#include <string>
#include <vector>

namespace testools {

// Style flags (the low nibble picks the buttons, the next the icon, the next the default).
enum : uint32_t {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_ABORTRETRYIGNORE = 0x02,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_RETRYCANCEL = 0x05,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};

// Results: the button the user chose.
enum : int32_t { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class BoxIcon { None, Error, Question, Warning, Information };

struct BoxButtons {
  std::vector<int32_t> results;  // in the order shown
  int defaultIndex = 0;
  int32_t escapeResult = 0;      // 0: Escape does not close the box (no Cancel offered)
  BoxIcon icon = BoxIcon::None;
};

BoxButtons ButtonsForStyle(uint32_t style);
// The Russian caption of a button ("Да", "Нет", "Отмена", ...).
std::string ButtonCaption(int32_t result);

inline constexpr const char* kConfirmCaption = "Подтверждение";
inline constexpr const char* kErrorCaption = "Ошибка";
inline constexpr const char* kWarningCaption = "Предупреждение";

}  // namespace testools
