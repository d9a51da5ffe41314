// An LV2 plug-in that crashes as it is instantiated: the scan must survive it.
#include <lv2/core/lv2.h>

#include <csignal>

namespace {

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    std::raise(SIGSEGV);
    return nullptr;
}
void connect(LV2_Handle, uint32_t, void*) {}
void run(LV2_Handle, uint32_t) {}
void cleanup(LV2_Handle) {}

const LV2_Descriptor descriptor = {"urn:lumetra:test:crash", instantiate, connect, nullptr, run, nullptr, cleanup, nullptr};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
