// A message connection from any peer: the wire-form reader never crashes and gives only
// the three peer messages, without objects.
#include "foundation/object/FArchive.h"
#include "network/NMessenger.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdlib>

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
    FArchive::releaseKeptObjects();
    return 0;
}
