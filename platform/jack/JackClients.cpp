#include "platform/jack/JackClients.h"

#include <atomic>

namespace lumetra::jack {

namespace {
std::atomic<int> gLost{0};
} // namespace

void clientLost() { gLost.fetch_add(1, std::memory_order_acq_rel); }

void lostClientClosed() { gLost.fetch_sub(1, std::memory_order_acq_rel); }

bool mayOpenClient() { return gLost.load(std::memory_order_acquire) == 0; }

} // namespace lumetra::jack
