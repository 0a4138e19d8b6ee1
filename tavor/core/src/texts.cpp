/*
 * Builds the operator-facing Russian lines for the trace log and the notices. Each function
 * inserts a port number, an attempt count, time text, a millisecond figure, a refusal cause, a
 * password or a schedule mask into fixed wording.
 */
#include "tavor/texts.h"

namespace tavor::texts {

// The trailing "... " lets TakePort append the outcome to the same line.
std::string TakePortHead(int32_t port) { return "Попытка занятия порта 'COM" + std::to_string(port) + "'... "; }
std::string ReleasePort(int32_t port) { return "Освобождение порта 'COM" + std::to_string(port) + "'."; }
std::string PortNotOpened(int32_t port) {
  return "Не удалось открыть последовательный порт 'COM" + std::to_string(port) + "'!";
}
std::string Attempt(int32_t attempt) { return "Попытка установления связи с Тавор №" + std::to_string(attempt) + "..."; }
std::string Times(const std::string& device, const std::string& computer) {
  return "Время Тавор: \"" + device + "\", время ЭВМ: \"" + computer + "\".";
}
std::string Discrepancy(int64_t ms) {
  return "Расхождение текущего времени ЭВМ и времени Тавор составляет " + std::to_string(ms) + " мс!";
}
std::string ClockSetDone(int64_t ms) {
  // The CRLF splits the notice into a result line and a correction line.
  return "Синхронизация времени ЭВМ успешно завершена.\r\nВремя скорректировано на " + std::to_string(ms) + " мс!";
}
std::string ClockSetFailedTrace(const std::string& cause) {
  return "Установка нового системного времени... не удалось: " + cause + ".";
}
std::string ClockSetFailedNotice(const std::string& cause) {
  return "Синхронизация времени ЭВМ не выполнена: " + cause + ".";
}
// The password is echoed as given, so the trace shows the rejected text.
std::string BadPassword(const std::string& password) { return "Пароль '" + password + "' некорректен."; }
std::string ComputerTime(const std::string& time) { return "Текущее время ЭВМ: \"" + time + "\"."; }
std::string BadScheduleMask(const std::string& mask, const std::string& cause) {
  return "Маска расписания '" + mask + "' некорректна: " + cause + ". Расписание ждёт новой маски.";
}

}  // namespace tavor::texts
