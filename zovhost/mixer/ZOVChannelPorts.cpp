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
    intptr_t answer = 0;
    ZOVDeckInterface* deck = ZOVDeckInterface::get();
    if (channel_ && deck)
        if (PPort* port = deck->getInputPort(channel_->getNumber()))
            answer = port->queryWith(arg);
    word_ = -1;
    return answer;
}

ZOVChannelOutput::ZOVChannelOutput(ZOVChannel* channel) : POutput(nullptr, "Output"), channel_(channel) {}

bool ZOVChannelOutput::acceptsEventClass(const char* className) const { return isAudioSegment(className); }

void registerZovChannelPortClasses()
{
    registerClass<ZOVChannelInput>(PInput::classRecord(), &createDefaultInstance<ZOVChannelInput>);
    registerClass<ZOVChannelOutput>(POutput::classRecord(), &createDefaultInstance<ZOVChannelOutput>);
}

} // namespace lumetra
