// The LV2 scan cache reader on any bytes, as they come and sealed with their right checksum
// (so that the lines behind it are reached): it never crashes, and what it accepts writes
// back as the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zovhost/lv2/Lv2ScanCache.h"

namespace {

void check(const std::string& bytes)
{
    lumetra::lv2::ScanResult result;
    if (!lumetra::lv2::readScanCache(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), result))
        return;
    if (lumetra::lv2::writeScanCache(result) != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    check(lumetra::lv2::sealScanCache(bytes));
    return 0;
}
