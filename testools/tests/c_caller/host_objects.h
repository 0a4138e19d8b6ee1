/* The C++ side of the C caller test: a C program receives tasks and loggers from C++ code, as
   it would in a program that mixes both. These helpers make and inspect them. */
#pragma once
#include "TesTools.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A logger that keeps the last line written to it. */
TMessageLogger* HostMakeLogger(void);
void HostFreeLogger(TMessageLogger* logger);
/* The last line written (empty when none): NUL-terminated, owned by the logger. */
const char* HostLastLine(const TMessageLogger* logger);
/* A task named `name` with one item holding `values` values, of which the first `ready` are
   ready. */
TUserTask* HostMakeTask(const char* name, int32_t values, int32_t ready);
void HostFreeTask(TUserTask* task);
int32_t HostValueCount(TUserTask* task);
TValueRecord* HostValue(TUserTask* task, int32_t index);

#ifdef __cplusplus
}
#endif
