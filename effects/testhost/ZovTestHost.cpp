/*
 * Loads a plug-in module, has its entry make one effect and passes calls in both directions. load
 * opens the module and leaves the rest to create, which keeps the record the entry returns; the
 * dispatcher, process and parameter calls go through that record and do nothing without one. Calls
 * from the plug-in arrive at the static hostCallback, which finds the host object and lets handle
 * record and answer them. The effect must be closed before its module is unloaded.
 */
#include "effects/testhost/ZovTestHost.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

namespace lumetra {

namespace {
// The host whose entry call is running on this thread: the effect has no record yet.
thread_local ZovTestHost* gLoadingHost = nullptr;

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}
}

ZovTestHost::ZovTestHost() = default;

ZovTestHost::~ZovTestHost() { unload(); }

// A trailing slash leaves an empty filename, so it is stripped first: both /a/Echo.zov and
// /a/Echo.zov/ give /a/Echo.zov/Contents/Linux-x86_64/Echo.so.
std::string ZovTestHost::executablePath(const std::string& bundlePath)
{
    std::filesystem::path bundle(bundlePath);
    if (bundle.filename().empty())
        bundle = bundle.parent_path();
    std::string name = bundle.stem().string();
    return (bundle / "Contents" / "Linux-x86_64" / (name + ".so")).string();
}

bool ZovTestHost::load(const std::string& bundlePath, std::string* error)
{
    // Unloads before clearing, so calls the old effect makes while closing do not end up in the
    // new record.
    unload();
    calls.clear();
    std::string path = executablePath(bundlePath);
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec)
        absolute = path;
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at its first use.
    // RTLD_LOCAL keeps one bundle's symbols from satisfying another's.
    module = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* text = dlerror();
        setError(error, std::string("cannot load ") + absolute + ": " + (text ? text : "unknown error"));
        return false;
    }
    auto entry = reinterpret_cast<ZovMainProc>(dlsym(module, kZovMainName));
    if (!entry) {
        setError(error, absolute + " has no entry " + kZovMainName);
        unload();
        return false;
    }
    if (!create(entry, error)) {
        unload();
        return false;
    }
    return true;
}

bool ZovTestHost::create(ZovMainProc entry, std::string* error)
{
    close();
    if (!entry) {
        setError(error, "no entry");
        return false;
    }
    // While the entry runs, the record's user field is not yet set, so hostCallback falls back on
    // this pointer. It is per thread and cleared right after the entry returns.
    gLoadingHost = this;
    ZovEffectRecord* record = entry(&ZovTestHost::hostCallback);
    gLoadingHost = nullptr;
    if (!record) {
        setError(error, "the plug-in made no effect");
        return false;
    }
    if (record->magic != kEffectMagic) {
        setError(error, "the plug-in answered a record without the effect magic");
        return false;
    }
    record->user = this;
    effectRecord = record;
    return true;
}

void ZovTestHost::close()
{
    if (effectRecord) {
        // The pointer is cleared before the call: the plug-in deletes the record during effClose,
        // and a dispatch or close made from within a callback then finds no effect.
        ZovEffectRecord* record = effectRecord;
        effectRecord = nullptr;
        record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    }
}

void ZovTestHost::unload()
{
    // The dispatcher's code lives in the module, so the effect has to go before dlclose unmaps it.
    close();
    if (module) {
        dlclose(module);
        module = nullptr;
    }
}

intptr_t ZovTestHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!effectRecord)
        return 0;
    if (opcode == effClose) {
        ZovEffectRecord* record = effectRecord;
        effectRecord = nullptr;
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    return effectRecord->dispatcher(effectRecord, opcode, index, value, ptr, opt);
}

void ZovTestHost::process(float** inputs, float** outputs, int32_t frames)
{
    if (effectRecord)
        effectRecord->process(effectRecord, inputs, outputs, frames);
}

void ZovTestHost::processReplacing(float** inputs, float** outputs, int32_t frames)
{
    if (effectRecord)
        effectRecord->processReplacing(effectRecord, inputs, outputs, frames);
}

void ZovTestHost::setParameter(int32_t index, float value)
{
    if (effectRecord)
        effectRecord->setParameter(effectRecord, index, value);
}

float ZovTestHost::getParameter(int32_t index)
{
    return effectRecord ? effectRecord->getParameter(effectRecord, index) : 0.0f;
}

std::vector<ZovHostCall> ZovTestHost::callsOf(int32_t opcode) const
{
    std::vector<ZovHostCall> found;
    for (const ZovHostCall& call : calls)
        if (call.opcode == opcode)
            found.push_back(call);
    return found;
}

intptr_t ZovTestHost::hostCallback(ZovEffectRecord* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                   float opt)
{
    ZovTestHost* host = effect && effect->user ? static_cast<ZovTestHost*>(effect->user) : gLoadingHost;
    if (!host)
        return 0;
    ZovHostCall call{effect != nullptr && effect->user != nullptr, opcode, index, value, opt};
    return host->handle(call, ptr);
}

intptr_t ZovTestHost::handle(const ZovHostCall& call, void* ptr)
{
    // Recorded before it is answered, so an installed answer function already sees this call as
    // the last in calls.
    calls.push_back(call);
    intptr_t result = 0;
    if (answer && answer(call, ptr, result))
        return result;
    switch (call.opcode) {
    case audioMasterVersion: return versionAnswer;
    case audioMasterPinConnected: {
        // Value 0 asks about an input, any other about an output, and 1 means not connected: with
        // disconnectedInputs = 2, input 1 gets 1 and input 0 gets 0. The range test keeps the
        // shift defined; pins from 32 on count as connected.
        uint32_t mask = call.value == 0 ? disconnectedInputs : disconnectedOutputs;
        return call.index >= 0 && call.index < 32 && (mask >> call.index) & 1u ? 1 : 0;
    }
    case audioMasterGetTime: return reinterpret_cast<intptr_t>(timeInfo);
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr) {
            // strncpy fills the rest of the length with zeros, so the plug-in's buffer must hold
            // kZovMaxVendorStrLen bytes, for the product string too.
            std::strncpy(static_cast<char*>(ptr), "Lumetra test host", kZovMaxVendorStrLen - 1);
            static_cast<char*>(ptr)[kZovMaxVendorStrLen - 1] = 0;
            return 1;
        }
        return 0;
    default: return 0;
    }
}

}
