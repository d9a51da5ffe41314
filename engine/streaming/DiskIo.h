#pragma once
// The engine's file access for streaming and recording: files named by their full path,
// opened read/write (falling back to read-only), positioned reads and writes, and close.
// A file is known by a small positive reference from a handle table; 0 is no file.
//
// Only the disk thread calls these (in tests, whoever runs the disk service pass).

#include <cstdint>

namespace lumetra {

class DiskIo {
public:
    // Longest path with its terminating zero; longer ones are refused, never cut. Buffers of
    // this length start as "": unoptimised code clears that in one copy, where `= {}` is a loop
    // over every byte (thousands of event records and file slots at each pool change).
    static constexpr int32_t kMaxPath = 4096;

    virtual ~DiskIo() = default;
    // The reference of the opened file, or 0 with `error` set (an errno value).
    virtual int32_t open(const char* path, int32_t* error) = 0;
    // Reads up to `count` bytes at `position`; `transferred` gets what was read (less at
    // the end of the file, which is not an error). Answers 0 or an errno value.
    virtual int32_t read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred) = 0;
    // Writes all `count` bytes at `position`; answers 0 or an errno value.
    virtual int32_t write(int32_t ref, int64_t position, const void* data, int32_t count) = 0;
    virtual int32_t close(int32_t ref) = 0;
};

// The real backend over POSIX file descriptors.
class PosixDiskIo : public DiskIo {
public:
    static constexpr int32_t kHandles = 2048;

    PosixDiskIo();
    ~PosixDiskIo() override;
    int32_t open(const char* path, int32_t* error) override;
    int32_t read(int32_t ref, int64_t position, void* data, int32_t count, int32_t* transferred) override;
    int32_t write(int32_t ref, int64_t position, const void* data, int32_t count) override;
    int32_t close(int32_t ref) override;
    // Files open now.
    int32_t openCount() const;
    // The descriptor behind a reference, or -1 (for advice calls of benchmarks and tests).
    int descriptor(int32_t ref) const;

private:
    int fds_[kHandles + 1];
};

// The process-wide backend the disk queue uses unless it is given another.
DiskIo& engineDiskIo();

} // namespace lumetra
