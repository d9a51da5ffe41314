// The click-file loader on arbitrary bytes: the first eight bytes choose the start, the
// length and the file type; the rest is the file.

#include "engine/EngineMemory.h"
#include "engine/click/ClickPlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    if (size < 8)
        return 0;
    int32_t start = 0, length = 0;
    std::memcpy(&start, data, 4);
    std::memcpy(&length, data + 4, 4);
    const bool aiff = (start & 1) != 0;
    start >>= 1; // negative starts stay negative
    data += 8;
    size -= 8;
    const int fd = memfd_create("click", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size == 0 || write(fd, data, size) == ssize_t(size)) {
        float* samples = nullptr;
        int32_t count = 0;
        if (loadClickFile(fd, aiff, start, length, 32767, &samples, &count)) {
            // Every sample read lies inside the file and stays within full scale.
            const int64_t first = (aiff ? 512 : 0) + int64_t(start) * 2;
            if (count <= 0 || first + int64_t(count) * 2 > int64_t(size) || (length > 0 && count > length))
                __builtin_trap();
            for (int32_t i = 0; i < count; ++i)
                if (!(samples[i] >= -1.0f && samples[i] < 1.0f))
                    __builtin_trap();
            engineFree(samples);
        }
    }
    close(fd);
    return 0;
}
