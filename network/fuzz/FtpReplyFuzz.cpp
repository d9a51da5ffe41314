// The control connection's replies from any server: the reply reader never crashes, reads
// each reply within its line limit and gives a code of 100 .. 599 or 0, and the 227 port
// reader takes any first line.
#include "network/NFTP.h"
#include "network/NStream.h"
#include "network/tests/SentBytes.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool ready = [] { return NStream::setNetworkReady(true), true; }();
    (void)ready;
    // The socket buffer holds the whole reply, so one thread writes it before reading.
    if (size > 64 * 1024)
        return 0;
    NStream* stream = testing::streamOfSentBytes(data, size);
    if (!stream)
        return 0;
    auto* record = new NFTP();
    record->setControlStream(stream, true);
    // Each reply reads at least one line: the lines bound the replies.
    for (int32_t replies = 0; replies <= int32_t(size); ++replies) {
        const int32_t code = record->readReply();
        if (code != 0 && (code < 100 || code > 599))
            std::abort();
        if (code == 0)
            break;
        NFTP::passivePort(record->getReplyLine());
    }
    record->release();
    return 0;
}
