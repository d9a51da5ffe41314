#pragma once
// A hosted plug-in instance, seen from the audio operators.

#include <cstdint>

struct ZovEffectRecord;

namespace lumetra {

class UView;
class UValue;

class ANEffectInterface {
public:
    virtual ~ANEffectInterface() = default;

    virtual ZovEffectRecord* getProcessor() = 0;
    virtual void setHost(void* host) = 0;
    virtual bool setActive(bool on) = 0;
    virtual bool setProgram(int32_t program) = 0;
    virtual int32_t getProgram() = 0;
    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) = 0;
    virtual int32_t getBankSize() = 0;
    // Null until the host supplies the editor pane.
    virtual UView* createEditorWindow() = 0;
    // The on/off byte.
    virtual uint8_t isOn() = 0;
    virtual void setOn(uint8_t on) = 0;
    virtual int32_t getPluginKind() = 0;
    virtual int32_t getUniqueId() = 0;
    // The name of the plug-in it is an instance of (the native operator of that name runs it).
    virtual const char* getPluginName() = 0;
    // The program list (the value object of parameter tag 4100).
    virtual UValue* getProgramList() = 0;
};

} // namespace lumetra
