#pragma once
// The fixed list of file slots through which channels open their files: at least 16 per
// channel, at most 1024, made ahead so that opening never allocates.

#include "engine/streaming/DiskIo.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class DiskQueue;
class EngineDiskRequest;

enum : int32_t {
    kDiskFileFree = 0,
    kDiskFileTaken = 1,
    kDiskFileOpening = 2,
    kDiskFileOpen = 3,
    kDiskFileClosing = 4,
    // Its open failed while a channel names it: the channel gives it back (or closes it).
    kDiskFileFailed = 5,
};

struct DiskFile {
    DiskFile* next = nullptr;
    EngineDiskRequest* openRequest = nullptr;
    EngineDiskRequest* closeRequest = nullptr;
    // The file's full path.
    char spec[DiskIo::kMaxPath] = "";
    int32_t mode = 0;
    // Set free or open by the disk thread's completions while the housekeeping side looks
    // for a free slot: release/acquire hands the slot (and its fileRef) over.
    std::atomic<int32_t> state{kDiskFileFree};
    // Written on the disk thread, reset by open before its request is posted.
    std::atomic<int32_t> fileRef{0};

    static DiskFile* create();
    static void destroy(DiskFile* file);
};

class DiskFileList {
public:
    static constexpr int32_t kPerChannel = 16;
    static constexpr int32_t kMinSlots = 16;
    static constexpr int32_t kMaxSlots = 1024;

    DiskFileList() = default;
    ~DiskFileList();
    DiskFileList(const DiskFileList&) = delete;
    DiskFileList& operator=(const DiskFileList&) = delete;

    // 16 slots a channel, between 16 and 1024; false when memory ran out.
    bool create(DiskQueue* queue, int32_t channels);
    void destroy();
    // Adds 16 slots a channel up to 1024; false when memory ran out.
    bool grow(int32_t channels);
    // Removes 16 slots a channel, never below 16.
    void shrink(int32_t channels);

    // Takes a free slot and posts its open; null when no slot is free or the path does
    // not fit.
    DiskFile* open(const char* path, int32_t channel, int32_t mode, bool urgent);
    // The slot goes to closing and its close is posted for the channel.
    void close(DiskFile* file, int32_t channel, bool urgent);

    int32_t slots() const { return count_; }
    int32_t wanted() const { return wanted_; }
    DiskFile* head() const { return head_; }
    int32_t countInState(int32_t state) const;

private:
    bool append(int32_t n);

    DiskFile* head_ = nullptr;
    DiskQueue* queue_ = nullptr;
    int32_t count_ = 0;
    int32_t wanted_ = 0;
};

} // namespace lumetra
