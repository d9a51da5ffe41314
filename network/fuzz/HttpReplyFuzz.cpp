// A reply header from any server: the header reader over a stream of the bytes never
// crashes, stops within its line limits, and leaves a length in 0 .. 2^31 - 1.
#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool ready = [] {
        NStream::setNetworkReady(true);
        FUrl::registerHandler("http", 80, &FUrlHttpHandler::create);
        return true;
    }();
    (void)ready;
    // The socket buffer holds the whole reply, so one thread writes it before reading.
    if (size > 64 * 1024)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    const int32_t sendSize = 256 * 1024;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize);
    if (size > 0 && ::write(ends[1], data, size) != ssize_t(size)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    ::close(ends[1]);
    auto* stream = new NStream(new NSocket(ends[0]), false);
    FUrl url("http://127.0.0.1:8080/start");
    auto* handler = new FUrlHttpHandler(&url, false);
    handler->readReplyHeader(stream);
    if (handler->getSize() < 0)
        std::abort();
    url.getText();
    handler->release();
    stream->release();
    return 0;
}
