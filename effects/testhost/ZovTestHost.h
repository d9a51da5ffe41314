#pragma once
// A minimal ZOV 2 host for tests and the zovhost-test tool: loads a bundle with dlopen, calls
// main_macho with a host callback that records every call, and drives the dispatcher and the
// process calls.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"

namespace lumetra {

struct ZovHostCall {
    bool withEffect = false;   // false while the entry runs (no record yet)
    int32_t opcode = 0;
    int32_t index = 0;
    intptr_t value = 0;
    float opt = 0.0f;
};

class ZovTestHost {
public:
    ZovTestHost();
    ~ZovTestHost();
    ZovTestHost(const ZovTestHost&) = delete;
    ZovTestHost& operator=(const ZovTestHost&) = delete;

    // <bundle>/Contents/Linux-x86_64/<Name>.so for <…>/<Name>.zov.
    static std::string executablePath(const std::string& bundlePath);

    // Loads the bundle and creates one effect. False with a message on any failure; a null
    // answer of the entry is a failure too.
    bool load(const std::string& bundlePath, std::string* error = nullptr);
    // Creates one effect through an entry already in this process (no module is loaded).
    bool create(ZovMainProc entry, std::string* error = nullptr);
    // effClose (the plug-in deletes its effect); the module stays loaded until unload.
    void close();
    void unload();

    ZovEffectRecord* effect() const { return effectRecord; }
    bool isLoaded() const { return module != nullptr; }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
    void process(float** inputs, float** outputs, int32_t frames);
    void processReplacing(float** inputs, float** outputs, int32_t frames);
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);

    // What the callback answers. An installed answer function decides first; when it answers
    // false the defaults below apply.
    std::function<bool(const ZovHostCall&, void* ptr, intptr_t& result)> answer;
    int32_t versionAnswer = kZovVersion;
    uint32_t disconnectedInputs = 0;    // bit n: input pin n is not connected
    uint32_t disconnectedOutputs = 0;
    ZovTimeInfo* timeInfo = nullptr;

    std::vector<ZovHostCall> calls;
    // The calls with one opcode, in order.
    std::vector<ZovHostCall> callsOf(int32_t opcode) const;

    static intptr_t hostCallback(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt);

private:
    intptr_t handle(const ZovHostCall& call, void* ptr);

    void* module = nullptr;
    ZovEffectRecord* effectRecord = nullptr;
};

}
