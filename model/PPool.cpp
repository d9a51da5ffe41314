#include "model/PPool.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "model/MStoredBounds.h"

#include <atomic>

namespace lumetra {

namespace {

std::atomic<int32_t>& nextPoolID()
{
    static std::atomic<int32_t> next{1};
    return next;
}

} // namespace

PPool::PPool(const PPool& other) : GModel(other), root_(other.root_), clips_(other.clips_)
{
    for (CmObject* clip : clips_)
        clip->retain();
}

PPool::~PPool()
{
    for (CmObject* clip : clips_)
        clip->release();
}

bool PPool::addClip(CmObject* clip)
{
    if (!clip)
        return false;
    clip->retain();
    clips_.push_back(clip);
    modified_ = true;
    return true;
}

bool PPool::contains(const CmObject* object) const
{
    if (!object)
        return false;
    for (CmObject* clip : clips_) {
        if (clip == object || clip->isEqual(object))
            return true;
    }
    return false;
}

int32_t PPool::getID()
{
    if (id_ == 0)
        id_ = nextPoolID().fetch_add(1);
    return id_;
}

void PPool::resetIdentifiersForTesting() { nextPoolID().store(1); }

bool PPool::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !stream->writeInt32(int32_t(clips_.size())))
        return false;
    for (CmObject* clip : clips_) {
        if (!archive.writeObject(clip, true))
            return false;
    }
    return true;
}

bool PPool::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count = 0;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    // Each stored object takes at least a byte.
    const int64_t remaining = remainingBytes(stream);
    if (remaining >= 0 && count > remaining)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* clip = archive.readObject(nullptr, true);
        if (!clip)
            return false;
        clips_.push_back(clip);
    }
    modified_ = false;
    return true;
}

void registerPoolClasses()
{
    registerClass<PPool>(GModel::classRecord(), &createDefaultInstance<PPool>, PPool::kStoredVersion);
}

} // namespace lumetra
