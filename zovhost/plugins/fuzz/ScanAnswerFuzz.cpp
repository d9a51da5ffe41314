// What a scanner child sends: any bytes parse harmlessly, and an answer that parses writes
// out as text that parses to the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zovhost/plugins/AFxScanAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::AFxScanAnswer answer;
    if (!lumetra::AFxScanAnswer::parse(data, size, answer))
        return 0;
    const std::string text = answer.format();
    lumetra::AFxScanAnswer again;
    if (!lumetra::AFxScanAnswer::parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), again) ||
        again.format() != text)
        std::abort();
    return 0;
}
