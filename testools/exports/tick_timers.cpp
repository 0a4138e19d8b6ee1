// Exports: tick timers.
#include "TesTools.h"
#include "testools/tick_timers.h"

extern "C" {

TTickTimer* CreateTickTimer() { return testools::CreateTickTimer(); }
void InitializeTickTimer(TTickTimer* timer) { testools::InitializeTickTimer(timer); }
// Takes the address of the caller's pointer so the library reaches the variable itself. A null
// address does nothing, but a null timer stored in it is still passed on.
void DestroyTickTimer(TTickTimer** timer) {
  if (timer) testools::DestroyTickTimer(*timer);
}
int64_t GetTickTimerElapsedMilliSeconds(TTickTimer* timer) { return testools::GetTickTimerElapsedMilliSeconds(timer); }
double GetTickTimerElapsedTime(TTickTimer* timer) { return testools::GetTickTimerElapsedTime(timer); }
bool ItIsTickTimerTimeout(TTickTimer* timer, uint32_t seconds) { return testools::ItIsTickTimerTimeout(timer, seconds); }
}  // extern "C"
