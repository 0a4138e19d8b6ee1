// Stands in for an outside server program in the tests: it runs until SIGTERM ends it, and
// gives up by itself after a minute so that a failed test never leaves it behind for long.
#include <unistd.h>

int main() {
  constexpr unsigned kLifetimeSeconds = 60;
  for (unsigned i = 0; i < kLifetimeSeconds; ++i) ::sleep(1);
  return 0;
}
