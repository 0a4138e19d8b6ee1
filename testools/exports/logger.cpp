// Exports: logger entry points.
#include "TesTools.h"
#include "c_boundary.h"
#include "testools/logger.h"

extern "C" {

// Null texts arrive as empty strings; kind and both logger pointers pass through unchanged, null
// included.
void AddMsgToLogger(uint8_t kind, const char* message, const char* source, const char* extra, TMessageLogger* mainLogger,
                    TMessageLogger* reserveLogger) {
  using testools::boundary::TextIn;
  testools::AddMsgToLogger(kind, TextIn(message), TextIn(source), TextIn(extra), mainLogger, reserveLogger);
}
// Same conversion for the task's entry; the task pointer is handed on as it came.
void AddToLogger(TUserTask* task, uint8_t kind, const char* message, const char* extra, TMessageLogger* reserveLogger) {
  using testools::boundary::TextIn;
  testools::AddToLogger(task, kind, TextIn(message), TextIn(extra), reserveLogger);
}
}  // extern "C"
