#pragma once
// The test servers' write of a whole reply: sends until every byte went or a send fails
// (each send waits at most 20 s for room).

#include "platform/net/NetSocket.h"

#include <cstdint>
#include <string>

namespace lumetra::testing {

inline void sendAll(int32_t fd, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        const int64_t n = net::send(fd, bytes.data() + sent, bytes.size() - sent, 20000);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace lumetra::testing
