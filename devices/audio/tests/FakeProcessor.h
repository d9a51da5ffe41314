/*
 * Models a plug-in in three layers: a record of function pointers, an effect that wraps the
 * record, and a manager that hands out effects. The record's static functions find their
 * FakeProcessor through record.object, and the effect's dispatch, resume and suspend go through
 * the record's dispatcher, so a test can check the effect's log and the processor's calls
 * together. The process functions do real arithmetic, input times gain, so output can be compared
 * by value. The layers refer to each other without owning: a processor must outlive its effect,
 * and an effect the manager's use of it.
 */
#pragma once
// A processor in the ZOV 2 effect layout that records every call, and the fakes of a
// plug-in instance and the plug-in manager around it.

#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ANEffectInterface.h"
#include "include/zov2/zov2.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

class FakeProcessor {
public:
    FakeProcessor(int32_t inputs, int32_t outputs, int32_t flags = 0) {
        // Must come first: it zeroes the fields not set below, and would wipe any set before it.
        std::memset(&record, 0, sizeof record);
        record.magic = kEffectMagic;
        record.dispatcher = &dispatcher;
        record.process = &accumulate;
        record.processReplacing = &replace;
        record.setParameter = &setParameter;
        record.getParameter = &getParameter;
        record.numInputs = inputs;
        record.numOutputs = outputs;
        record.numParams = 3;
        record.numPrograms = 0;
        record.flags = flags;
        record.initialDelay = 64;
        // Ties the record to this very object. A copied or moved processor would carry a record
        // that still leads to the old one, so keep it where it was built.
        record.object = this;
    }

    struct Call {
        int32_t opcode;
        int32_t index;
        intptr_t value;
        void* ptr;
        float opt;
    };

    ZovEffectRecord record;
    std::vector<Call> calls;      // dispatcher calls
    std::vector<std::string> log; // "accumulate N" / "replace N" / "set I V"
    // The same answer goes to each opcode, so set it just before the call it is meant for.
    intptr_t answer = 0;          // what the dispatcher answers
    float gain = 1.0f;            // what the process calls multiply by
    float parameters[3] = {0.0f, 0.0f, 0.0f};

    // Only the opcodes, in order.
    std::vector<int32_t> opcodes() const {
        std::vector<int32_t> out;
        for (const Call& call : calls)
            out.push_back(call.opcode);
        return out;
    }

private:
    static FakeProcessor* self(ZovEffectRecord* effect) { return static_cast<FakeProcessor*>(effect->object); }
    static intptr_t dispatcher(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
        FakeProcessor* p = self(effect);
        // The log is the test's: exempt from the real-time rules like any bookkeeping.
        p->calls.push_back(Call{opcode, index, value, ptr, opt});
        // The caller's buffer must have room for 64 bytes. Index 2 writes "Param 2"; the return
        // value is still answer.
        if (opcode == effGetParamName && ptr != nullptr)
            std::snprintf(static_cast<char*>(ptr), 64, "Param %d", index);
        return p->answer;
    }
    static void accumulate(ZovEffectRecord* effect, float** in, float** out, int32_t frames) {
        FakeProcessor* p = self(effect);
        // Outputs beyond the inputs start again at input 0, so one input feeds both of two
        // outputs. The max() avoids a remainder by zero, but in[0] is read even with no inputs and
        // must then point to frames samples.
        for (int32_t o = 0; o < effect->numOutputs; ++o)
            for (int32_t k = 0; k < frames; ++k)
                out[o][k] += in[o % std::max(effect->numInputs, 1)][k] * p->gain;
        p->log.push_back("accumulate " + std::to_string(frames));
    }
    static void replace(ZovEffectRecord* effect, float** in, float** out, int32_t frames) {
        FakeProcessor* p = self(effect);
        // Same wrapping as in accumulate, but the old content of the output is overwritten, so the
        // buffers need no clearing beforehand.
        for (int32_t o = 0; o < effect->numOutputs; ++o)
            for (int32_t k = 0; k < frames; ++k)
                out[o][k] = in[o % std::max(effect->numInputs, 1)][k] * p->gain;
        p->log.push_back("replace " + std::to_string(frames));
    }
    // The index is not checked and must be 0 to 2. std::to_string prints six decimals, so setting
    // parameter 1 to 0.5 logs "set 1 0.500000".
    static void setParameter(ZovEffectRecord* effect, int32_t index, float value) {
        self(effect)->parameters[index] = value;
        self(effect)->log.push_back("set " + std::to_string(index) + " " + std::to_string(value));
    }
    static float getParameter(ZovEffectRecord* effect, int32_t index) { return self(effect)->parameters[index]; }
};

class FakeEffect : public ANEffectInterface {
public:
    explicit FakeEffect(FakeProcessor& processor) : processor(processor) {}
    FakeProcessor& processor;
    std::vector<std::string> log;
    int32_t program = 0;
    uint8_t on = 1;
    std::vector<uint8_t> bank;

    ZovEffectRecord* getProcessor() override { return &processor.record; }
    void setHost(void*) override { log.push_back("host"); }
    // Leaves no trace in the log; resume and suspend are the calls that do.
    bool setActive(bool) override { return true; }
    bool setProgram(int32_t p) override {
        program = p;
        log.push_back("program " + std::to_string(p));
        return true;
    }
    int32_t getProgram() override { return program; }
    void resume() override {
        log.push_back("resume");
        // Value 1 means on and 0, in suspend, off. It goes straight to the dispatcher, so
        // processor.calls receives an effMainsChanged entry as well as the log line here.
        processor.record.dispatcher(&processor.record, effMainsChanged, 0, 1, nullptr, 0.0f);
    }
    void suspend() override {
        log.push_back("suspend");
        processor.record.dispatcher(&processor.record, effMainsChanged, 0, 0, nullptr, 0.0f);
    }
    // Not written to this log; look for such calls in processor.calls.
    intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override {
        return processor.record.dispatcher(&processor.record, opcode, index, value, ptr, opt);
    }
    int32_t getBankSize() override { return static_cast<int32_t>(bank.size()); }
    UView* createEditorWindow() override { return nullptr; }
    uint8_t isOn() override { return on; }
    void setOn(uint8_t value) override {
        on = value;
        // to_string takes the byte as an int, so this logs "on 1" and not a control character.
        log.push_back("on " + std::to_string(value));
    }
    int32_t getPluginKind() override { return 0; }
    int32_t getUniqueId() override { return 0x46616B65; }
    std::string pluginName = "Fake";
    const char* getPluginName() override { return pluginName.c_str(); }
    UValue* programList = nullptr; // not owned
    UValue* getProgramList() override { return programList; }
};

class FakeFxManager : public AFxManagerInterface {
public:
    FakeFxManager() { previous_ = AFxManagerInterface::setInstance(this); }
    ~FakeFxManager() override { AFxManagerInterface::setInstance(previous_); }

    std::vector<std::string> names;
    // May be shorter than names: a plug-in can be listed and still fail to be made, in which case
    // instantiatePlugin answers null.
    std::vector<FakeEffect*> effects; // what instantiatePlugin hands out, by index
    std::vector<ANEffectInterface*> released;

    int32_t getPluginCount() override { return static_cast<int32_t>(names.size()); }
    bool getPluginInfo(int32_t index, AFxPluginInfo& info) override {
        // A name too long for the field is cut and still terminated. An index outside names
        // throws.
        std::snprintf(info.name, sizeof info.name, "%s", names.at(index).c_str());
        return true;
    }
    ANEffectInterface* instantiatePlugin(int32_t index) override {
        return index < static_cast<int32_t>(effects.size()) ? effects[index] : nullptr;
    }
    // Only notes the pointer and deletes nothing, so the test can still inspect the effect after
    // its release.
    void releaseEffect(ANEffectInterface* effect) override { released.push_back(effect); }
    ANEffectInterface* findEffect(int32_t) override { return nullptr; }
    bool writeBank(ANEffectInterface* effect, FStream& stream) override {
        // The cast is unchecked: each effect given to writeBank or readBank must be a FakeEffect.
        auto* fake = static_cast<FakeEffect*>(effect);
        return stream.writeBytes(fake->bank.data(), static_cast<int64_t>(fake->bank.size()));
    }
    bool readBank(ANEffectInterface* effect, FStream& stream, int32_t size) override {
        auto* fake = static_cast<FakeEffect*>(effect);
        // The bank gets its full size before the read, so after a failed read it still has size
        // bytes. size must not be negative, as it would turn into a huge unsigned length.
        fake->bank.assign(static_cast<size_t>(size), 0);
        // An empty bank succeeds without touching the stream.
        return size == 0 || stream.readBytes(fake->bank.data(), size);
    }
    // Send slots 0-3, master insert slots 4-5.
    ANEffectInterface* slots[6] = {};
    ANEffectInterface* getSlotEffect(int32_t slot) override { return slot >= 0 && slot < 6 ? slots[slot] : nullptr; }
    // Insert 0 is slots[4] and insert 1 is slots[5], the same entries that getSlotEffect(4) and
    // getSlotEffect(5) answer.
    ANEffectInterface* getMasterInsertEffect(int32_t slot) override {
        return slot >= 0 && slot < 2 ? slots[4 + slot] : nullptr;
    }

private:
    AFxManagerInterface* previous_;
};

} // namespace lumetra
