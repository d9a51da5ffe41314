/*
 * Keeps a list of reusable file slots, each with its own open and close request made in advance,
 * so opening or closing a file allocates no request. DiskFileList::open claims the first free slot
 * and posts its open request; close posts the other one. Both return without waiting for the disk
 * queue. The list grows and shrinks with the number of channels, and shrinking passes over slots
 * in use.
 */
#include "engine/streaming/DiskFile.h"

#include "engine/EngineMemory.h"
#include "engine/runtime/EngineRuntime.h"
#include "engine/streaming/DiskQueue.h"
#include "engine/streaming/EngineDiskRequest.h"

#include <cstring>

namespace lumetra {

DiskFile* DiskFile::create()
{
    DiskFile* file = engineNew<DiskFile>();
    if (!file)
        return nullptr;
    file->openRequest = engineNew<EngineDiskRequest>();
    // Tried only if the first allocation worked, so the single test below covers both failures.
    file->closeRequest = file->openRequest ? engineNew<EngineDiskRequest>() : nullptr;
    if (!file->closeRequest) {
        engineDelete(file->openRequest);
        engineDelete(file);
        return nullptr;
    }
    for (EngineDiskRequest* request : {file->openRequest, file->closeRequest}) {
        request->file = file;
        request->refSource = &file->fileRef;
    }
    recordCreated();
    return file;
}

void DiskFile::destroy(DiskFile* file)
{
    if (!file)
        return;
    engineDelete(file->openRequest);
    engineDelete(file->closeRequest);
    engineDelete(file);
    recordDestroyed();
}

DiskFileList::~DiskFileList() { destroy(); }

// Adds up to n slots at the tail. Reaching kMaxSlots ends the loop and still counts as success; if
// an allocation fails, the slots already added stay.
bool DiskFileList::append(int32_t n)
{
    DiskFile* tail = head_;
    while (tail && tail->next)
        tail = tail->next;
    for (int32_t i = 0; i < n && count_ < kMaxSlots; ++i) {
        DiskFile* file = DiskFile::create();
        if (!file)
            return false;
        if (tail)
            tail->next = file;
        else
            head_ = file;
        tail = file;
        ++count_;
    }
    return true;
}

bool DiskFileList::create(DiskQueue* queue, int32_t channels)
{
    destroy();
    queue_ = queue;
    // The demand is kept without the limits applied below; a negative channel count is taken as
    // zero.
    wanted_ = kPerChannel * (channels > 0 ? channels : 0);
    int32_t n = wanted_ < kMinSlots ? kMinSlots : wanted_;
    return append(n > kMaxSlots ? kMaxSlots : n);
}

void DiskFileList::destroy()
{
    while (head_) {
        DiskFile* next = head_->next;
        DiskFile::destroy(head_);
        head_ = next;
    }
    count_ = 0;
    wanted_ = 0;
}

bool DiskFileList::grow(int32_t channels)
{
    if (channels < 1 || count_ >= kMaxSlots)
        return true;
    wanted_ += kPerChannel * channels;
    return append(kPerChannel * channels);
}

void DiskFileList::shrink(int32_t channels)
{
    if (count_ <= kMinSlots || channels < 1)
        return;
    wanted_ -= kPerChannel * channels;
    if (wanted_ < 0)
        wanted_ = 0;
    int32_t remove = kPerChannel * channels;
    // Slots leave from the head; only free ones, so that no open file loses its slot.
    DiskFile** link = &head_;
    // link points at the pointer that leads to the current slot, so removing the head needs no
    // special case. Busy slots can leave fewer removed than asked for.
    while (*link && remove > 0 && count_ > kMinSlots) {
        DiskFile* file = *link;
        if (file->state != kDiskFileFree) {
            link = &file->next;
            continue;
        }
        *link = file->next;
        DiskFile::destroy(file);
        --count_;
        --remove;
    }
}

DiskFile* DiskFileList::open(const char* path, int32_t channel, int32_t mode, bool urgent)
{
    // Refuses a path without room for its terminator within kMaxPath, before it is copied into the
    // slot.
    if (!path || strnlen(path, DiskIo::kMaxPath) >= size_t(DiskIo::kMaxPath))
        return nullptr;
    DiskFile* file = head_;
    while (file && file->state != kDiskFileFree)
        file = file->next;
    if (!file)
        return nullptr;
    file->state = kDiskFileTaken;
    std::strcpy(file->spec, path);
    file->openRequest->channel = channel;
    // The state and the request are complete before the post, because the disk thread may pick the
    // request up at once.
    file->state = kDiskFileOpening;
    file->mode = mode;
    file->fileRef = 0;
    file->openRequest->setOpen(file->spec, mode);
    queue_->post(file->openRequest, urgent);
    return file;
}

void DiskFileList::close(DiskFile* file, int32_t channel, bool urgent)
{
    if (!file)
        return;
    // The slot is not free yet, so open cannot hand it out while the close is waiting.
    file->state = kDiskFileClosing;
    file->closeRequest->channel = channel;
    file->closeRequest->setClose();
    queue_->post(file->closeRequest, urgent);
}

int32_t DiskFileList::countInState(int32_t state) const
{
    int32_t n = 0;
    for (const DiskFile* f = head_; f; f = f->next)
        n += f->state == state;
    return n;
}

} // namespace lumetra
