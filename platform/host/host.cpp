#include "platform/host/host.h"

#include <atomic>

#include "platform/host/headless_host.h"

namespace {
// Read from the audio thread too (the music's end notice is posted from there).
std::atomic<Host*> CurrentHost{nullptr};
}  // namespace

// Until the entry point sets one, a headless host stands in, so nothing ever meets a null host.
Host& TheHost() {
    Host* host = CurrentHost.load();
    if (host != nullptr) return *host;
    static HeadlessHost fallback;
    Host* expected = nullptr;
    CurrentHost.compare_exchange_strong(expected, &fallback);
    return *CurrentHost.load();
}

void SetHost(Host* host) {
    CurrentHost.store(host);
}
