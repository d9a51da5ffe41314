#pragma once
// The request that every buffered cluster and every file slot owns: its callbacks keep
// the cluster's state and the file slot's state in step with the transfer.

#include "engine/streaming/DiskRequest.h"

#include <atomic>

namespace lumetra {

class EngineDiskRequest : public DiskRequest {
public:
    void onStart() override;
    void onComplete() override;

    uint32_t engineTag = fourcc("ADac");
    // Where the file's reference lives (the slot's `fileRef`).
    std::atomic<int32_t>* refSource = nullptr;
};

} // namespace lumetra
