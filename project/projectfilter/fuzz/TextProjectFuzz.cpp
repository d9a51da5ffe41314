// Untrusted text as a text project description: such files come from other programs and
// other people. What the reader takes must be written and read back to the same text.
#include "project/projectfilter/component/TextProjectFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra::textproject;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Project project;
    std::string error;
    if (!read(text, project, error)) {
        if (error.empty())
            std::abort(); // a refusal always says where
        return 0;
    }
    const std::string written = write(project);
    Project again;
    if (!read(written, again, error) || write(again) != written)
        std::abort();
    return 0;
}
