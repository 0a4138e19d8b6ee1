// Host names are looked up away from the thread that owns the connection: a slow resolver must
// not stop its queue. The test program's own getaddrinfo stands in front of the C library's and
// notes the threads that call it.
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "client_test_support.h"

using namespace clienttest;

namespace {

std::mutex g_callsLock;
std::vector<std::thread::id> g_callers;

std::vector<std::thread::id> Callers() {
  std::lock_guard lock(g_callsLock);
  return g_callers;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
  {
    std::lock_guard lock(g_callsLock);
    g_callers.push_back(std::this_thread::get_id());
  }
  return real(node, service, hints, res);
}

namespace {

TEST(ClientResolver, HostNameIsResolvedOffTheOwnerThreadAndTheConnectionCompletes) {
  ScriptedPeer peer;
  FreshPool();
  {
    std::lock_guard lock(g_callsLock);
    g_callers.clear();
  }
  ASSERT_EQ(ConnectToES_Multiple("Resolved", "user1", "localhost", peer.Port()), 0);
  ASSERT_TRUE(Pump([&] { return peer.Connections() == 1 && peer.Connected(); }));
  for (auto caller : Callers()) EXPECT_NE(caller, std::this_thread::get_id()) << "looked up on the owner's thread";
  EXPECT_EQ(DisconnectFromES_Multiple("localhost"), 0);
}

}  // namespace
