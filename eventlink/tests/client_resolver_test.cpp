// Host names are looked up away from the thread that owns the connection: a slow resolver must
// not stop its queue, and a disconnect must neither wait for it nor let its answer through. The
// test program's own getaddrinfo stands in front of the C library's: it notes the calling
// threads and can hold lookups back.
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "client_test_support.h"

using namespace clienttest;

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::thread::id> g_callers;
bool g_hold = false;
int g_held = 0;

// The longest a held lookup waits, so that a failing test still ends.
constexpr auto kHoldLimit = std::chrono::seconds(5);

std::vector<std::thread::id> Callers() {
  std::lock_guard lock(g_lock);
  return g_callers;
}

void Hold(bool on) {
  std::lock_guard lock(g_lock);
  g_hold = on;
  g_callers.clear();
  g_held = 0;
  g_changed.notify_all();
}

int Held() {
  std::lock_guard lock(g_lock);
  return g_held;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  {
    std::unique_lock lock(g_lock);
    g_callers.push_back(std::this_thread::get_id());
    if (g_hold) {
      ++g_held;
      g_changed.notify_all();
      g_changed.wait_for(lock, kHoldLimit, [] { return !g_hold; });
    }
  }
  return real(node, service, hints, res);
}

namespace {

TEST(ClientResolver, HostNameIsResolvedOffTheOwnerThreadAndTheConnectionCompletes) {
  ScriptedPeer peer;
  FreshPool();
  Hold(false);
  ASSERT_EQ(ConnectToES_Multiple("Resolved", "user1", "localhost", peer.Port()), 0);
  ASSERT_TRUE(PumpUntil([&] { return peer.Connections() == 1 && peer.Connected(); }));
  ASSERT_FALSE(Callers().empty());
  for (auto caller : Callers()) EXPECT_NE(caller, std::this_thread::get_id()) << "looked up on the owner's thread";
  EXPECT_EQ(DisconnectFromES_Multiple("localhost"), 0);
}

TEST(ClientResolver, DisconnectDuringAHangingLookupReturnsAndItsAnswerIsIgnored) {
  ScriptedPeer peer;
  FreshPool();
  Hold(true);
  ASSERT_EQ(ConnectToES_Multiple("Held", "user1", "localhost", peer.Port()), 0);
  // The queue keeps running while the lookup hangs.
  ASSERT_TRUE(PumpUntil([] { return Held() == 1; }));
  EXPECT_EQ(DisconnectFromES_Multiple("localhost"), 0);
  Hold(false);
  PumpFor(300);
  EXPECT_EQ(peer.Connections(), 0u) << "a lookup's answer was used after the disconnect";
}

}  // namespace
