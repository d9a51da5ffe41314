// A message connection or announcement datagram from any peer: the wire-form reader never
// crashes and gives only the three peer messages, without objects; the datagram reader
// gives an announcement or farewell with its port, named by the sender's address.
#include "foundation/object/FArchive.h"
#include "network/NMessenger.h"
#include "persistence/streams/FMemoryStream.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    auto* stream = new FMemoryStream();
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    CmStr receiver;
    if (FMessage* message = NMessenger::readWireForm(*stream, receiver)) {
        if (!message->is(kNetAvailableMessage) && !message->is(kSendHalloMsg) && !message->is(kNetByeByeMessage))
            std::abort();
        FAttributeList& cells = message->getAttributes();
        for (int32_t i = 0; i < cells.getCount(); ++i)
            if (cells.getObject(cells.at(i)->getID()))
                std::abort();
        message->release();
    }
    stream->release();
    const uint32_t loopback = htonl(0x7F000001);
    if (FMessage* heard = NMessenger::readAnnouncement(data, int64_t(size), loopback)) {
        const char* address = heard->getAttributes().getString(FMessage::hashName("kNetProgramIPAddr"));
        if ((!heard->is(kNetAvailableMessage) && !heard->is(kNetByeByeMessage)) || !address ||
            std::strcmp(address, "127.0.0.1") != 0)
            std::abort();
        heard->release();
    }
    FArchive::releaseKeptObjects();
    return 0;
}
