#pragma once
// The host-bus registry as the mixer's bus values see it: the lists of output
// destinations, send destinations, active inputs and outputs, with their identifiers and
// names. The plug-in host's bus model installs the one instance; without one every bus
// value shows "No Bus".
//
// Bus identifiers are 32-bit words: the top 8 bits the bus type (0 read as 1), the low 24
// bits the number within the type.

#include <cstdint>

#include "foundation/text/CmStr.h"

namespace lumetra {

class ZOVBusRegistry {
public:
    virtual ~ZOVBusRegistry() = default;

    // Not owned; null clears. Answers the one it replaces.
    static ZOVBusRegistry* setInstance(ZOVBusRegistry* registry);
    static ZOVBusRegistry* instance();

    virtual int32_t getDestinationCount() = 0;
    virtual int32_t getDestinationId(int32_t index) = 0;
    // -1 when no destination has the identifier.
    virtual int32_t getDestinationIndex(int32_t id) = 0;
    // Without `full` an output's name has its left or right suffix. False (and "") out of
    // range or without a name.
    virtual bool getDestinationName(int32_t index, CmStr& text, bool full) = 0;
    virtual bool isDestinationAllowed(int32_t channel, int32_t index) = 0;

    virtual int32_t getSendCount() = 0;
    virtual int32_t getSendId(int32_t index) = 0;
    virtual int32_t getSendIndex(int32_t id) = 0;
    virtual bool getSendName(int32_t index, CmStr& text) = 0;
    virtual bool isSendAllowed(int32_t channel, int32_t index) = 0;

    virtual int32_t getActiveInputCount() = 0;
    virtual bool getInputName(int32_t index, CmStr& text) = 0;
    virtual int32_t getActiveOutputCount() = 0;
    virtual int32_t getOutputCount() = 0;
    // With `numbered`, "%s %d+%d" when several output pairs share the port name.
    virtual bool getOutputPairName(int32_t channel, CmStr& text, bool numbered) = 0;
};

} // namespace lumetra
