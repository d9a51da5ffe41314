#include "platform/jack/JackClients.h"

#include <atomic>
#include <cstdint>

namespace lumetra::jack {

namespace {
// The open clients in the low half, and in the high bit whether one was lost since the
// count was last zero: one word, so that the last close clears the loss with its count.
constexpr uint64_t kLost = uint64_t(1) << 63;
std::atomic<uint64_t> gClients{0};
} // namespace

void clientOpened() { gClients.fetch_add(1, std::memory_order_acq_rel); }

void clientLost() { gClients.fetch_or(kLost, std::memory_order_acq_rel); }

void clientClosed()
{
    uint64_t now = gClients.load(std::memory_order_acquire);
    for (;;) {
        const uint64_t open = now & ~kLost;
        const uint64_t next = open <= 1 ? 0 : (now & kLost) | (open - 1);
        if (gClients.compare_exchange_weak(now, next, std::memory_order_acq_rel))
            return;
    }
}

bool mayOpenClient()
{
    const uint64_t now = gClients.load(std::memory_order_acquire);
    return (now & kLost) == 0 || (now & ~kLost) == 0;
}

} // namespace lumetra::jack
