/*
 * Backs a mixer channel's two ports: a string compare decides which event classes they take, the
 * input's query is forwarded to the deck, and one registration call makes both classes creatable
 * by name.
 */
#include "zovhost/mixer/ZOVChannelPorts.h"

#include "foundation/object/FClass.h"
#include "zovhost/mixer/ZOVChannel.h"
#include "zovhost/mixer/ZOVDeckInterface.h"

#include <cstring>

namespace lumetra {

namespace {
bool isAudioSegment(const char* className) { return className && std::strcmp(className, "PAudioSegment") == 0; }
} // namespace

ZOVChannelInput::ZOVChannelInput(ZOVChannel* channel) : PInput(nullptr, "Input"), channel_(channel) {}

bool ZOVChannelInput::acceptsEventClass(const char* className) const { return isAudioSegment(className); }

intptr_t ZOVChannelInput::queryWith(intptr_t arg)
{
    // The deck's port is looked up on each call and never kept, so a changed channel number is
    // followed.
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    PPort* port = channel_ && deck ? deck->getInputPort(channel_->getNumber()) : nullptr;
    return port ? port->queryWith(arg) : 0;
}

bool ZOVChannelOutput::acceptsEventClass(const char* className) const { return isAudioSegment(className); }

void registerZovChannelPortClasses()
{
    registerClass<ZOVChannelInput>(PInput::classRecord(), &createDefaultInstance<ZOVChannelInput>);
    registerClass<ZOVChannelOutput>(POutput::classRecord(), &createDefaultInstance<ZOVChannelOutput>);
}

} // namespace lumetra
