/*
 * A table of static callbacks in a ZovEffectRecord leads back through its object pointer to the
 * struct that owns it, so a caller holding just the record reads and changes the fields a test
 * sees. Opcodes go through dispatch, which logs the call, runs the test's hook and then answers
 * from those fields. Parameter values go through setParameter and getParameter, which leave no
 * trace in the log. A test sets the fields before or between calls and reads the log, the event
 * blocks and the changed state afterwards.
 */
#pragma once
// A plug-in in the test process whose answers a test sets and whose calls it records: the
// effect instance's and the instrument feeder's tests drive an ANEffect over it.

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"

namespace lumetra::testing {

struct ScriptedEffect {
    struct Call {
        int32_t opcode;
        int32_t index;
        intptr_t value;
    };

    ZovEffectRecord record{};
    int32_t version = 2;                  // effGetZovVersion
    int32_t program = 0;
    std::vector<std::string> names;        // one per program
    std::vector<float> params;
    bool indexedNames = true;              // effGetProgramNameIndexed answers
    int32_t throwOnProgram = -1;           // effSetProgram of this program throws
    bool throwOnChunk = false;
    std::vector<unsigned char> chunk;      // effGetChunk's bytes (with program chunks)
    bool acceptStrings = true;             // effString2Parameter
    bool fillWholeBuffer = false;          // texts written over all 128 bytes, no terminator
    bool withoutToolBar = false;           // effCanDo "LiveWithoutToolbar"
    std::vector<Call> calls;
    std::vector<std::vector<ZovMidiEvent>> eventBlocks; // what effProcessEvents brought
    std::function<void(int32_t opcode)> onCall;

    explicit ScriptedEffect(int32_t programs = 3, int32_t parameters = 2, int32_t flags = 0)
    {
        record.magic = kEffectMagic;
        record.dispatcher = &dispatch;
        record.setParameter = &setParameter;
        record.getParameter = &getParameter;
        record.numPrograms = programs;
        record.numParams = parameters;
        record.numInputs = 2;
        record.numOutputs = 2;
        record.flags = flags;
        record.uniqueID = 0x53637274;
        record.version = 1;
        // The callbacks find their fields through this address, so the object has to stay where it
        // was constructed for as long as the record is in use.
        record.object = this;
        for (int32_t i = 0; i < programs; ++i)
            names.push_back("Program " + std::to_string(i + 1));
        // parameters must not be negative, since the cast would turn -1 into an enormous size.
        params.assign(size_t(parameters), 0.0f);
    }

    // Gives 0 for effProcessEvents however often it came, because dispatch keeps that opcode out
    // of calls.
    int32_t count(int32_t opcode) const
    {
        int32_t n = 0;
        for (const Call& call : calls)
            n += call.opcode == opcode ? 1 : 0;
        return n;
    }
    // Keeps call order and repeats: selecting programs 2, 0 and 2 gives {2, 0, 2} for
    // effSetProgram.
    std::vector<intptr_t> values(int32_t opcode) const
    {
        std::vector<intptr_t> out;
        for (const Call& call : calls)
            if (call.opcode == opcode)
                out.push_back(call.value);
        return out;
    }

    void writeText(void* ptr, const std::string& text) const
    {
        char* out = static_cast<char*>(ptr);
        if (fillWholeBuffer) {
            std::memset(out, 'x', 128);
            return;
        }
        // Pads with zeros up to 127 bytes, so even "dB" needs a buffer of that size. Byte 127 is
        // never written here, and a text of 127 characters or more gets no terminator.
        std::strncpy(out, text.c_str(), 127);
    }

    static intptr_t dispatch(ZovEffectRecord* r, int32_t op, int32_t index, intptr_t value, void* ptr, float)
    {
        auto* self = static_cast<ScriptedEffect*>(r->object);
        if (op != effProcessEvents)
            self->calls.push_back({op, index, value});
        // Runs after the logging and before the answer, so the hook finds its own call in calls
        // and can still change a field this call is about to read.
        if (self->onCall)
            self->onCall(op);
        switch (op) {
        case effSetProgram:
            // Thrown before program is assigned, so the old program stays selected although the
            // call is already logged.
            if (value == self->throwOnProgram)
                throw std::runtime_error("program refused");
            // The limit is the record's count, not the number of names. With 3 programs, 2 is
            // selected and 3 leaves the selection alone; both return 0.
            if (value >= 0 && value < r->numPrograms)
                self->program = int32_t(value);
            return 0;
        case effGetProgram:
            return self->program;
        case effSetProgramName:
            if (self->program >= 0 && size_t(self->program) < self->names.size())
                self->names[size_t(self->program)] = static_cast<const char*>(ptr);
            return 0;
        case effGetProgramName:
            if (self->program < 0 || size_t(self->program) >= self->names.size())
                return -1;
            self->writeText(ptr, self->names[size_t(self->program)]);
            return 0;
        case effGetProgramNameIndexed:
            // Reads the name by index without touching the selected program. A refusal returns 0
            // and leaves the buffer unwritten, where effGetProgramName returns -1.
            if (!self->indexedNames || index < 0 || size_t(index) >= self->names.size())
                return 0;
            self->writeText(ptr, self->names[size_t(index)]);
            return 1;
        case effGetParamName:
            self->writeText(ptr, "  Param " + std::to_string(index) + " ");
            return 0;
        case effGetParamLabel:
            self->writeText(ptr, "dB");
            return 0;
        case effGetParamDisplay:
            self->writeText(ptr, "shown " + std::to_string(index));
            return 0;
        case effString2Parameter:
            if (!self->acceptStrings || index < 0 || size_t(index) >= self->params.size())
                return 0;
            // The text itself is not parsed. 0.125 is exact in a float, so a test can compare it
            // for equality.
            self->params[size_t(index)] = 0.125f;
            return 1;
        case effGetChunk:
            if (self->throwOnChunk)
                throw std::runtime_error("no chunk");
            *static_cast<void**>(ptr) = self->chunk.empty() ? nullptr : self->chunk.data();
            // The caller gets a pointer into chunk itself, valid until chunk is next changed.
            return intptr_t(self->chunk.size());
        case effSetChunk:
            self->chunk.assign(static_cast<unsigned char*>(ptr), static_cast<unsigned char*>(ptr) + value);
            return 0;
        case effGetZovVersion:
            return self->version;
        case effCanDo:
            return self->withoutToolBar && std::strcmp(static_cast<const char*>(ptr), "LiveWithoutToolbar") == 0 ? 1 : 0;
        case effIdentify:
            return kEffectIdentify;
        case effProcessEvents: {
            auto* events = static_cast<ZovEvents*>(ptr);
            std::vector<ZovMidiEvent> block;
            for (int32_t i = 0; i < events->numEvents; ++i)
                block.push_back(*reinterpret_cast<ZovMidiEvent*>(zovEventList(events)[i]));
            // The events are copied, so they outlive the caller's list. A call with no events
            // still adds an empty block, which keeps one block per call.
            self->eventBlocks.push_back(std::move(block));
            return 0;
        }
        default:
            return 0;
        }
    }
    static void setParameter(ZovEffectRecord* r, int32_t index, float value)
    {
        auto* self = static_cast<ScriptedEffect*>(r->object);
        if (index >= 0 && size_t(index) < self->params.size())
            self->params[size_t(index)] = value;
    }
    static float getParameter(ZovEffectRecord* r, int32_t index)
    {
        auto* self = static_cast<ScriptedEffect*>(r->object);
        // The range is that of params, not the record's numParams; an index outside it reads as 0,
        // just as setParameter ignores it.
        return index >= 0 && size_t(index) < self->params.size() ? self->params[size_t(index)] : 0.0f;
    }
};

} // namespace lumetra::testing
