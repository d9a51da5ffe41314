/*
 * Ties the deck's ports to the engine and the mixer: an input's refresh goes straight to the
 * engine by channel number, while an output finds its mixer channel through the deck that owns it
 * and forwards messages and events there.
 */
#include "zovhost/deck/ZOVPorts.h"

#include "engine/EngineCalls.h"
#include "foundation/object/FClass.h"
#include "zovhost/deck/ZOVDeck.h"
#include "zovhost/mixer/ZOVChannel.h"

#include <cstring>

namespace lumetra {

namespace {

bool isSegmentClass(const char* className) { return className && std::strcmp(className, "PAudioSegment") == 0; }

} // namespace

bool ZOVInput::acceptsEventClass(const char* className) const { return isSegmentClass(className); }

void ZOVInput::refresh() { engineRefillChannel(channel_); }

bool ZOVOutput::acceptsEventClass(const char* className) const { return isSegmentClass(className); }

// Looked up anew on each call, so nothing is cached that a change of channels could leave stale.
// An owner that is no deck gives null, which the senders turn into 0.
PPort* ZOVOutput::channelOutput() const
{
    auto* deck = dynamic_cast<ZOVDeck*>(getOwner());
    ZOVChannel* channel = deck ? deck->getChannelForIndex(channel_) : nullptr;
    return channel ? channel->getChannelOutput() : nullptr;
}

intptr_t ZOVOutput::sendMessage(FMessage* message)
{
    PPort* port = channelOutput();
    return port ? port->forwardMessage(message) : 0;
}

intptr_t ZOVOutput::sendEvent(CmObject* event)
{
    PPort* port = channelOutput();
    return port ? port->sendEvent(event) : 0;
}

void registerZovPortClasses()
{
    registerClass<ZOVInput>(PInput::classRecord(), &createDefaultInstance<ZOVInput>);
    registerClass<ZOVOutput>(POutput::classRecord(), &createDefaultInstance<ZOVOutput>);
}

} // namespace lumetra
