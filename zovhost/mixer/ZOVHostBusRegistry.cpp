/*
 * Answers the mixer's bus questions by asking whatever AHostBusses object exists at the moment of
 * the call. No pointer to it is kept, so the busses may come and go between calls; without them
 * counts and identifiers are 0, indexes -1, names empty and permissions false. Outputs are
 * numbered by channel here but by pair in the busses, so the output methods convert with a factor
 * of two, while send indexes pass through unchanged.
 */
#include "zovhost/mixer/ZOVHostBusRegistry.h"

#include "zovhost/busses/AHostBusses.h"

namespace lumetra {

ZOVHostBusRegistry& ZOVHostBusRegistry::instance()
{
    // Created on the first call and not deleted, so the reference stays valid even while other
    // static objects are destroyed at exit.
    static ZOVHostBusRegistry* registry = new ZOVHostBusRegistry();
    return *registry;
}

// Output destinations are listed by channel: destination d covers the pair 2d, 2d + 1.
int32_t ZOVHostBusRegistry::getDestinationCount()
{
    AHostBusses* b = AHostBusses::get();
    return b ? 2 * b->getOutputDestinationCount() : 0;
}

int32_t ZOVHostBusRegistry::getDestinationId(int32_t index)
{
    AHostBusses* b = AHostBusses::get();
    return b && index >= 0 ? int32_t(b->encodeOutputDestination(index / 2)) : 0;
}

int32_t ZOVHostBusRegistry::getDestinationIndex(int32_t id)
{
    AHostBusses* b = AHostBusses::get();
    if (!b)
        return -1;
    // Both channels of a pair share one identifier, so the way back gives the even index: index 5
    // belongs to pair 2, whose identifier leads back to index 4.
    const int32_t d = b->decodeOutputDestination(DestinationCode(id));
    return d < 0 ? -1 : 2 * d;
}

bool ZOVHostBusRegistry::getDestinationName(int32_t index, CmStr& text, bool full)
{
    AHostBusses* b = AHostBusses::get();
    // Cleared before the lookup, so a false result does not leave the caller's old text behind.
    text = "";
    return b && index >= 0 && b->getOutputDestinationName(index / 2, text, full);
}

bool ZOVHostBusRegistry::isDestinationAllowed(int32_t channel, int32_t index)
{
    AHostBusses* b = AHostBusses::get();
    return b && index >= 0 && b->isOutputDestinationAllowed(channel, index / 2);
}

int32_t ZOVHostBusRegistry::getSendCount()
{
    AHostBusses* b = AHostBusses::get();
    return b ? b->getSendDestinationCount() : 0;
}

int32_t ZOVHostBusRegistry::getSendId(int32_t index)
{
    AHostBusses* b = AHostBusses::get();
    return b ? int32_t(b->encodeSendDestination(index)) : 0;
}

int32_t ZOVHostBusRegistry::getSendIndex(int32_t id)
{
    AHostBusses* b = AHostBusses::get();
    return b ? b->decodeSendDestination(DestinationCode(id)) : -1;
}

bool ZOVHostBusRegistry::getSendName(int32_t index, CmStr& text)
{
    AHostBusses* b = AHostBusses::get();
    text = "";
    return b && b->getSendDestinationName(index, text);
}

bool ZOVHostBusRegistry::isSendAllowed(int32_t channel, int32_t index)
{
    AHostBusses* b = AHostBusses::get();
    return b && b->isSendDestinationAllowed(channel, index);
}

int32_t ZOVHostBusRegistry::getActiveInputCount()
{
    AHostBusses* b = AHostBusses::get();
    return b ? b->getActiveInputCount() : 0;
}

bool ZOVHostBusRegistry::getInputName(int32_t index, CmStr& text)
{
    AHostBusses* b = AHostBusses::get();
    text = "";
    return b && b->getActiveInputName(index, text);
}

int32_t ZOVHostBusRegistry::getActiveOutputCount()
{
    AHostBusses* b = AHostBusses::get();
    return b ? b->getActiveOutputCount() : 0;
}

int32_t ZOVHostBusRegistry::getOutputCount()
{
    AHostBusses* b = AHostBusses::get();
    return b ? b->getOutputCount() : 0;
}

bool ZOVHostBusRegistry::getOutputPairName(int32_t channel, CmStr& text, bool)
{
    AHostBusses* b = AHostBusses::get();
    text = "";
    return b && b->getOutputName(channel, text, true);
}

} // namespace lumetra
