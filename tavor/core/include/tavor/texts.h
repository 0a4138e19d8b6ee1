#pragma once
// The operator texts of the device link and its operations, exactly as the log and the
// balloons show them. Some texts carry Latin letters among the Cyrillic ones on purpose: logs
// kept over the years spell them so, and operators search for them as spelled.
#include <cstdint>
#include <string>

namespace tavor::texts {

std::string TakePortHead(int32_t port);  // "Попытка занятия порта 'COMn'... "
inline constexpr const char* kTakePortDone = " успешно.";
inline constexpr const char* kTakePortFailed = " не удалось открыть порт!";
std::string ReleasePort(int32_t port);
std::string PortNotOpened(int32_t port);
std::string Attempt(int32_t attempt);
inline constexpr const char* kNoAnswer = "Тавор не отвечает на запрос!";
inline constexpr const char* kAnswerReceived = "От Тавор получен ответ.";
inline constexpr const char* kUnpacking = "Распаковка ответного пакета устройства...";
inline constexpr const char* kIncorrectPacket = "От Тавор получена некорректная посылка!";
inline constexpr const char* kBadChecksum = "От Тавор получена неверная контрольная сумма!";
std::string Times(const std::string& device, const std::string& computer);
std::string Discrepancy(int64_t ms);
inline constexpr const char* kStatusHeader = "Статусная информация:";

struct StatusBitText {
  uint8_t mask;
  const char* text;
};
// In the first two texts the letters "p" are Latin.
inline constexpr StatusBitText kStatusBits[] = {
    {0x20, "Попытка несанкциони" "p" "ованной ко" "pp" "екции времени"},
    {0x40, "Уход часов п" "p" "и ко" "pp" "екции более 10 секунд"},
    {0x80, "Устройство не синхронизировалось более 3-х часов"},
};

inline constexpr const char* kTitleError = "Ошибка";
inline constexpr const char* kTitleWarning = "Предупреждение";
inline constexpr const char* kTitleInfo = "Информация";

inline constexpr const char* kLimitFlagOn = "Флаг анализа расхождния установлен.";
inline constexpr const char* kLimitFlagOff = "Флаг анализа расхождния снят.";
inline constexpr const char* kTooLarge = "Синхронизация времени ЭВМ невозможна - слишком большое расхождение.";
inline constexpr const char* kNotNeeded = "Синхронизация времени ЭВМ не требуется.";
inline constexpr const char* kStatusFlagOn = "Флаг анализа статусной информации установлен.";
inline constexpr const char* kStatusFlagOff = "Флаг анализа статусной информации снят.";
inline constexpr const char* kNotSynchronised =
    "Синхронизация времени ЭВМ невозможна - Тавор не синхронизировалось более 3-х часов.";
inline constexpr const char* kClockSet = "Установка нового системного времени... успешно.";
std::string ClockSetDone(int64_t ms);
// A clock the system refused to set, with the cause.
std::string ClockSetFailedTrace(const std::string& cause);
std::string ClockSetFailedNotice(const std::string& cause);
std::string BadPassword(const std::string& password);
std::string ComputerTime(const std::string& time);
inline constexpr const char* kWrongPasswordMaybe = "Возможно, задан неверный пароль.";
inline constexpr const char* kDeviceTimeSet = "Установка времени на Тавор произведена.";
inline constexpr const char* kChecksumMismatch = "Не совпадает контрольная сумма.";
// A schedule mask that does not convert: the log line (once per mask) and the schedule pane.
std::string BadScheduleMask(const std::string& mask, const std::string& cause);
inline constexpr const char* kScheduleWaitsForMask = "Маска расписания некорректна";

}  // namespace tavor::texts
