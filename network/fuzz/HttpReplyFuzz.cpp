// A reply header from any server: the header reader over a stream of the bytes never
// crashes, stops within its line limits, and leaves a length in 0 .. 2^63 - 1 or -1 for none.
#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"
#include "network/tests/SentBytes.h"

#include <cstdlib>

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
    NStream* stream = testing::streamOfSentBytes(data, size);
    if (!stream)
        return 0;
    FUrl url("http://127.0.0.1:8080/start");
    auto* handler = new FUrlHttpHandler(&url, false);
    handler->readReplyHeader(stream);
    if (handler->getSize() < -1)
        std::abort();
    url.getText();
    handler->release();
    stream->release();
    return 0;
}
