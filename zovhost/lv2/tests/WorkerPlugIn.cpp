// An LV2 plug-in that hands work to the host's worker: its first run schedules a request,
// the worker answers it, and every run writes the number of answers it got into its output.
#include <lv2/core/lv2.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct Plug {
    // Set once in instantiate, which refuses to build a Plug without it, so run can call through
    // it with no null test.
    const LV2_Worker_Schedule* schedule = nullptr;
    float* out = nullptr;
    // Turns true when the host accepts the request; a refused one is offered again in the next
    // run.
    bool asked = false;
    // Raised in workResponse and read in run.
    int answers = 0;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const* features)
{
    const LV2_Worker_Schedule* schedule = nullptr;
    for (int i = 0; features && features[i]; ++i)
        if (std::strcmp(features[i]->URI, LV2_WORKER__schedule) == 0)
            schedule = static_cast<const LV2_Worker_Schedule*>(features[i]->data);
    // A host without the worker feature gets no instance.
    if (!schedule)
        return nullptr;
    Plug* plug = new (std::nothrow) Plug;
    if (plug)
        plug->schedule = schedule;
    return plug;
}
void connect(LV2_Handle h, uint32_t port, void* data)
{
    if (port == 0)
        static_cast<Plug*>(h)->out = static_cast<float*>(data);
}
void run(LV2_Handle h, uint32_t frames)
{
    Plug* plug = static_cast<Plug*>(h);
    if (!plug->asked) {
        const uint32_t request = 42;
        plug->asked = plug->schedule->schedule_work(plug->schedule->handle, sizeof request, &request) == LV2_WORKER_SUCCESS;
    }
    // The count is written as a plain sample value, so a block after the first answer holds 1.0 in
    // each frame.
    for (uint32_t f = 0; f < frames; ++f)
        plug->out[f] = float(plug->answers);
}
void cleanup(LV2_Handle h) { delete static_cast<Plug*>(h); }

LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                       const void* data)
{
    // A payload of another size leaves 0 here, which goes back as 1 and is not counted by
    // workResponse.
    uint32_t answer = 0;
    if (size == sizeof answer)
        std::memcpy(&answer, data, sizeof answer);
    // The request 42 goes back as 43, the one value workResponse counts, so a rise proves the
    // round trip through both callbacks.
    ++answer;
    return respond(handle, sizeof answer, &answer);
}
LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data)
{
    uint32_t answer = 0;
    if (size == sizeof answer)
        std::memcpy(&answer, data, sizeof answer);
    if (answer == 43)
        ++static_cast<Plug*>(h)->answers;
    return LV2_WORKER_SUCCESS;
}
const LV2_Worker_Interface worker = {work, workResponse, nullptr};
// The host asks by URI for the worker's callbacks; any other extension is answered with null.
const void* extensionData(const char* uri) { return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &worker : nullptr; }

const LV2_Descriptor descriptor = {"urn:lumetra:test:worker", instantiate, connect, nullptr, run, nullptr, cleanup,
                                   extensionData};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    // Hosts count the index up from 0 until they get null, so this library offers one plug-in.
    return index == 0 ? &descriptor : nullptr;
}
