/*
 * Declares the calls for listing plug-ins, creating and releasing effects, saving and loading
 * their banks through a stream, and finding the effect in a slot. Plug-ins are described and
 * created by list index, whereas findEffect goes by unique id.
 */
#pragma once
// The plug-in manager, seen from the audio operators. One process-wide instance; null means
// no plug-ins are hosted.

#include <cstdint>

namespace lumetra {

class ANEffectInterface;
class FStream;

struct AFxPluginInfo {
    char name[64];
    int32_t uniqueId;
    int32_t inputs;
    int32_t outputs;
    int32_t kind;
};

class AFxManagerInterface {
public:
    virtual ~AFxManagerInterface() = default;

    // Callers have to test the answer for null before they use it.
    static AFxManagerInterface* instance();
    static AFxManagerInterface* setInstance(AFxManagerInterface* manager);

    virtual int32_t getPluginCount() = 0;
    virtual bool getPluginInfo(int32_t index, AFxPluginInfo& info) = 0;
    virtual ANEffectInterface* instantiatePlugin(int32_t index) = 0;
    virtual void releaseEffect(ANEffectInterface* effect) = 0;
    virtual ANEffectInterface* findEffect(int32_t uniqueId) = 0;
    virtual bool writeBank(ANEffectInterface* effect, FStream& stream) = 0;
    virtual bool readBank(ANEffectInterface* effect, FStream& stream, int32_t size) = 0;
    virtual ANEffectInterface* getSlotEffect(int32_t slot) = 0;
    virtual ANEffectInterface* getMasterInsertEffect(int32_t slot) = 0;
};

} // namespace lumetra
