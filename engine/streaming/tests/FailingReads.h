#pragma once
// A disk for the engine's queue that is the system's, except that the reads of the files
// named `name` fail with EIO once `goodReads` of them went through (counted while armed), as
// a failing drive or a share gone away answers for a file already open. Called on the disk
// thread.

#include "engine/streaming/DiskIo.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

namespace lumetra::testing {

class FailingReads : public DiskIo {
public:
    FailingReads(std::string name, int32_t goodReads) : goodReads(goodReads), name_(std::move(name)) {}
    int32_t open(const char* path, int32_t* error) override
    {
        const int32_t ref = engineDiskIo().open(path, error);
        if (ref && std::filesystem::path(path).filename() == name_) {
            ref_.store(ref);
            opened_.store(true);
        }
        return ref;
    }
    int32_t read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred) override
    {
        if (ref == ref_.load() && armed.load() && reads_.fetch_add(1) >= goodReads.load()) {
            *transferred = 0;
            return EIO;
        }
        return engineDiskIo().read(ref, position, data, count, transferred);
    }
    int32_t write(int32_t ref, int64_t position, const void* data, int32_t count) override
    {
        return engineDiskIo().write(ref, position, data, count);
    }
    int32_t close(int32_t ref) override { return engineDiskIo().close(ref); }
    // Whether a file of the name was opened through this disk.
    bool opened() const { return opened_.load(); }

    std::atomic<bool> armed{true};
    std::atomic<int32_t> goodReads;

private:
    std::string name_;
    std::atomic<int32_t> ref_{-1};
    std::atomic<int32_t> reads_{0};
    std::atomic<bool> opened_{false};
};

} // namespace lumetra::testing
