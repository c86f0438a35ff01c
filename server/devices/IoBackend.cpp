/*
 * Hands out the backend that reaches the boards. An override set by SetIoBackend is looked up on
 * each call and wins; otherwise a static built once, on first need, serves for the rest of the
 * process.
 */
#include "IoBackend.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::atomic<IIoBackend*> g_pOverride{nullptr};

IIoBackend& DefaultBackend() {
  static std::unique_ptr<IIoBackend> backend =
      SimSocketPath() ? MakeSimIoBackend() : MakeRealIoBackend();
  return *backend;
}

}  // namespace

const char* SimSocketPath() {
  const char* path = getenv("BOARD_SIM_SOCKET");
  // A variable that is set but empty counts as unset.
  return (path && *path) ? path : nullptr;
}

IIoBackend& GetIoBackend() {
  IIoBackend* backend = g_pOverride.load();
  return backend ? *backend : DefaultBackend();
}

void SetIoBackend(IIoBackend* backend) { g_pOverride.store(backend); }
