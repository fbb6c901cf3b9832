#include "platform/host/host.h"

#include "platform/host/headless_host.h"

namespace {
Host* CurrentHost = nullptr;
}  // namespace

// Until the entry point sets one, a headless host stands in, so nothing ever meets a null host.
Host& TheHost() {
    if (CurrentHost == nullptr) {
        static HeadlessHost fallback;
        CurrentHost = &fallback;
    }
    return *CurrentHost;
}

void SetHost(Host* host) { CurrentHost = host; }
