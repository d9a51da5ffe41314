#pragma once
// One request of the disk queue: open or close a channel's file, read a cluster's buffer
// or write a recorded one. The disk thread executes requests in queue order and calls
// their two callbacks around the transfer.

#include "foundation/object/ByteOrder.h"

#include <cstdint>

namespace lumetra {

struct Cluster;
struct DiskFile;
class DiskQueue;

enum : int32_t {
    kDiskOpen = 1,
    kDiskClose = 2,
    kDiskRead = 3,
    kDiskWrite = 4,
};

enum : int32_t {
    kDiskModeRead = 1,
    kDiskModeWrite = 2,
};

class DiskRequest {
public:
    DiskRequest();
    virtual ~DiskRequest();
    // On the disk thread, under the queue's lock, before the transfer and after it.
    virtual void onStart() {}
    virtual void onComplete() {}

    void setOpen(const char* path, int32_t openMode);
    // The position comes as its high and low 32-bit words.
    void setRead(uint32_t positionHigh, uint32_t positionLow, int32_t count, void* buffer);
    void setWrite(int64_t filePosition, int32_t count, void* buffer);
    void setClose();

    int32_t fileRef = 0;
    int32_t mode = kDiskModeRead;
    int32_t error = 0;
    uint32_t tag = fourcc("AIoR");
    Cluster* cluster = nullptr;
    DiskFile* file = nullptr;
    int32_t kind = 0;
    int32_t busy = 0;
    // Playback channel number; -(k + 1) for record channel k; -1 for none.
    int32_t channel = -1;
    int64_t position = 0;
    int32_t byteCount = 0;
    // Bytes the last read found before the end of the file.
    int32_t transferred = 0;
    void* data = nullptr;
    const char* spec = nullptr;
    DiskRequest* next = nullptr;
    DiskQueue* queue = nullptr;
};

} // namespace lumetra
