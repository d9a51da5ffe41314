/*
 * Each call is counted, runs its one-shot hook, then either returns an injected error or goes on
 * to the real disk. Because hooks run before the fault checks, a hook can set or clear a fault for
 * the very call it interrupts.
 */
#include "engine/streaming/tests/FaultDiskIo.h"

#include <cerrno>

namespace lumetra {

int32_t FaultDiskIo::open(const char* path, int32_t* error)
{
    ++opens;
    if (duringOpen) {
        // Cleared before it runs, so a hook may call open again or install a successor without
        // recursing.
        auto hook = duringOpen;
        duringOpen = nullptr;
        hook();
    }
    // The null test keeps std::string from being compared with a null pointer.
    if (path && failOpenOf == path) {
        *error = ENOENT;
        return 0;
    }
    return real.open(path, error);
}

int32_t FaultDiskIo::read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred)
{
    ++reads;
    readPositions.push_back(position);
    if (duringRead) {
        auto hook = duringRead;
        duringRead = nullptr;
        hook();
    }
    if (failReadsWith) {
        *transferred = 0;
        return failReadsWith;
    }
    // With 4 set, a 10-byte request asks for 4; 0 is a limit too, only negatives disable it.
    if (shortReadBytes >= 0 && shortReadBytes < count)
        count = shortReadBytes;
    return real.read(ref, position, data, count, transferred);
}

int32_t FaultDiskIo::write(int32_t ref, int64_t position, const void* data, int32_t count)
{
    ++writes;
    if (duringWrite) {
        auto hook = duringWrite;
        duringWrite = nullptr;
        hook();
    }
    if (failWritesWith != 0)
        return failWritesWith;
    return real.write(ref, position, data, count);
}

int32_t FaultDiskIo::close(int32_t ref)
{
    ++closes;
    if (duringClose) {
        auto hook = duringClose;
        duringClose = nullptr;
        hook();
    }
    return real.close(ref);
}

} // namespace lumetra
