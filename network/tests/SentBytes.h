#pragma once
// A network stream over one end of a socket pair whose other end has sent the bytes and
// closed: a peer's whole reply, for readers of replies. Null when the system refuses the pair
// or the bytes do not fit its buffer.

#include "network/NStream.h"

#include <cstddef>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetra::testing {

inline NStream* streamOfSentBytes(const void* bytes, size_t size)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return nullptr;
    const int room = 256 * 1024;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    const bool sent = size == 0 || ::write(ends[1], bytes, size) == ssize_t(size);
    ::close(ends[1]);
    if (!sent) {
        ::close(ends[0]);
        return nullptr;
    }
    return new NStream(new NSocket(ends[0]), false);
}

} // namespace lumetra::testing
