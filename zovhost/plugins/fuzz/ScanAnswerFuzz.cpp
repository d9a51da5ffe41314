// What a scanner child sends: any bytes parse harmlessly.
#include <cstddef>
#include <cstdint>

#include "zovhost/plugins/AFxScanAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lumetra::AFxScanAnswer answer;
    if (lumetra::AFxScanAnswer::parse(data, size, answer))
        (void)answer.format();
    return 0;
}
