// An LV2 plug-in that crashes as it is instantiated: the scan must survive it. Before it
// crashes it adds a line to the file LUMETRA_TEST_LV2_MARK names, so that a test sees
// whether anything made it.
#include <lv2/core/lv2.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    if (const char* mark = std::getenv("LUMETRA_TEST_LV2_MARK"); mark && *mark) {
        const int fd = ::open(mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "instantiated\n", 13);
            ::close(fd);
        }
    }
    std::raise(SIGSEGV);
    return nullptr;
}
void connect(LV2_Handle, uint32_t, void*) {}
void run(LV2_Handle, uint32_t) {}
void cleanup(LV2_Handle) {}

const LV2_Descriptor descriptor = {"urn:lumetra:test:crash", instantiate, connect, nullptr, run, nullptr, cleanup, nullptr};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
