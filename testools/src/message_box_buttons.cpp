/*
 * Turns a message-box style word into the buttons to show. The low four bits choose the result
 * set, the next four choose the icon, and the four after that choose the default button.
 * ButtonCaption gives each result its caption.
 */
#include "testools/message_box_buttons.h"

namespace testools {

BoxButtons ButtonsForStyle(uint32_t style) {
  constexpr uint32_t kButtonMask = 0x0F, kIconMask = 0xF0, kDefaultMask = 0xF00;
  BoxButtons box;
  switch (style & kButtonMask) {
    case MB_OKCANCEL: box.results = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: box.results = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: box.results = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: box.results = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: box.results = {IDRETRY, IDCANCEL}; break;
    default: box.results = {IDOK}; break;
  }
  // Escape returns IDCANCEL only when a cancel button is shown; otherwise escapeResult keeps its
  // default.
  for (int32_t result : box.results) {
    if (result == IDCANCEL) box.escapeResult = IDCANCEL;
  }
  switch (style & kIconMask) {
    case MB_ICONERROR: box.icon = BoxIcon::Error; break;
    case MB_ICONQUESTION: box.icon = BoxIcon::Question; break;
    case MB_ICONWARNING: box.icon = BoxIcon::Warning; break;
    case MB_ICONINFORMATION: box.icon = BoxIcon::Information; break;
    default: break;
  }
  // A default beyond the shown buttons falls back to the first one: MB_YESNO with MB_DEFBUTTON3
  // asks for index 2 of two buttons and gets 0.
  const int wanted = (style & kDefaultMask) == MB_DEFBUTTON2 ? 1 : (style & kDefaultMask) == MB_DEFBUTTON3 ? 2 : 0;
  box.defaultIndex = wanted < static_cast<int>(box.results.size()) ? wanted : 0;
  return box;
}

std::string ButtonCaption(int32_t result) {
  switch (result) {
    case IDOK: return "ОК";
    case IDCANCEL: return "Отмена";
    case IDABORT: return "Прервать";
    case IDRETRY: return "Повтор";
    case IDIGNORE: return "Пропустить";
    case IDYES: return "Да";
    case IDNO: return "Нет";
    default: return {};
  }
}

}  // namespace testools
