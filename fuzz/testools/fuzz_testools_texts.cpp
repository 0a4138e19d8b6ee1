// Texts that reach the helper library from outside: dates and times typed or stored as text,
// compact and six-byte date forms, integers and numbers, stored window layouts, status-text
// formats from the registry and the service browser's output. The first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TesTools.h"
#include "testools/computer_names.h"
#include "testools/date_texts.h"
#include "testools/form_layout.h"
#include "testools/status_texts.h"
#include "testools/string_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  testools::TFormatSettings settings;
  platform::DateTime value = 0;
  int32_t number = 0;
  try {
    switch (selector % 8) {
      case 0:
        testools::TryTextToDateTime(text, settings, value);
        testools::TryTextToDate(text, settings, value);
        settings.ShortDateFormat = "yy/mm/dd";
        testools::TryTextToTime(text, settings, value);
        break;
      case 1: testools::StringToDateTime(text); break;
      case 2: testools::SixBytesToDateTime(text, selector >> 3, static_cast<int32_t>(text.size())); break;
      case 3:
        testools::TryReadInteger(text, number);
        testools::IsValidNumber(text);
        testools::StringToInteger(text, 0);
        break;
      case 4: testools::ParseLayoutValue(text); break;
      case 5: testools::FormatWithNumber(text, selector); break;
      case 6: testools::AnnouncedHostNames(text); break;
      default: testools::CharBlockToInt(text, selector >> 3, 3); break;
    }
  } catch (const EConvertError&) {
    // The documented answer to text that does not read.
  }
  return 0;
}
