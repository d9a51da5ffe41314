#pragma once
// A file backend for tests: real temporary files underneath, with faults to inject
// (an open that fails with ENOENT, reads that fail with EIO or stop short, failing writes) and counts
// of every call; hooks run inside an open, a read, a write and a close, as the disk thread would be mid-request.

#include "engine/streaming/DiskIo.h"

#include <functional>
#include <string>
#include <vector>

namespace lumetra {

class FaultDiskIo : public DiskIo {
public:
    int32_t open(const char* path, int32_t* error) override;
    int32_t read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred) override;
    int32_t write(int32_t ref, int64_t position, const void* data, int32_t count) override;
    int32_t close(int32_t ref) override;

    PosixDiskIo real;
    std::string failOpenOf;   // an open of this path fails with ENOENT
    int32_t failReadsWith = 0; // errno for every read
    int32_t shortReadBytes = -1; // reads stop after this many bytes
    int32_t failWritesWith = 0; // errno for every write
    std::function<void()> duringOpen;
    std::function<void()> duringRead; // once, in the next read
    std::function<void()> duringWrite; // once, in the next write
    std::function<void()> duringClose; // once, in the next close
    int32_t opens = 0, reads = 0, writes = 0, closes = 0;
    std::vector<int64_t> readPositions;
};

} // namespace lumetra
