/*
 * Setters fill in a request's fields for one kind of operation and queue nothing; fields of the
 * other kinds keep their old values.
 */
#include "engine/streaming/DiskRequest.h"

#include "engine/runtime/EngineRuntime.h"

namespace lumetra {

DiskRequest::DiskRequest() { recordCreated(); }
DiskRequest::~DiskRequest() { recordDestroyed(); }

void DiskRequest::setOpen(const char* path, int32_t openMode)
{
    kind = kDiskOpen;
    spec = path;
    mode = openMode;
}

void DiskRequest::setRead(uint32_t positionHigh, uint32_t positionLow, int32_t count, void* buffer)
{
    kind = kDiskRead;
    // Widening before the shift keeps the high word: high 1 and low 16 give 4294967312.
    position = int64_t((uint64_t(positionHigh) << 32) | positionLow);
    byteCount = count;
    data = buffer;
}

void DiskRequest::setWrite(int64_t filePosition, int32_t count, void* buffer)
{
    kind = kDiskWrite;
    position = filePosition;
    byteCount = count;
    data = buffer;
}

void DiskRequest::setClose() { kind = kDiskClose; }

} // namespace lumetra
