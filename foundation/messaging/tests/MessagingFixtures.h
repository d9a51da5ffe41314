#pragma once
// Messages that tell when they go away, and a receiver that logs what it is handed.

#include "foundation/messaging/FMessage.h"

#include <functional>
#include <string>
#include <vector>

namespace lumetra::testing {

// Appends its tag to the log when destroyed.
class TaggedMessage : public FMessage {
public:
    TaggedMessage(uint32_t identifier, std::string tag, std::vector<std::string>& released)
        : FMessage(identifier), tag(std::move(tag)), released_(released)
    {
    }
    ~TaggedMessage() override { released_.push_back(tag); }

    const std::string tag;

private:
    std::vector<std::string>& released_;
};

// Appends "<name>:<tag>" for each message it handles, then runs onMessage.
class LoggingReceiver : public CmObject {
public:
    LoggingReceiver(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    bool handleMessage(FMessage* message) override
    {
        log_.push_back(name_ + ":" + static_cast<TaggedMessage*>(message)->tag);
        if (onMessage)
            onMessage(message);
        return true;
    }
    std::function<void(FMessage*)> onMessage;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

} // namespace lumetra::testing
