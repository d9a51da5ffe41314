#include "project/document/PDrumMapPool.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

namespace lumetra {

namespace {
// No class may be made while the maps are passed over: each record is skipped by size.
class RefuseAll : public FClassFilter {
public:
    bool allows(const FClass&) const override { return false; }
};
} // namespace

PDrumMapPool::PDrumMapPool(bool withDefaultMap) : lacksDefault_(withDefaultMap) {}

bool PDrumMapPool::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(0);
}

bool PDrumMapPool::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int32_t count;
    if (!stream || !stream->readInt32(count) || count < 0)
        return false;
    static const RefuseAll refuseAll;
    const FClassFilter* previous = archive.getClassFilter();
    const int32_t previousError = archive.getError();
    archive.setClassFilter(&refuseAll);
    bool ok = true;
    skipped_ = 0;
    for (int32_t i = 0; i < count && ok; ++i) {
        archive.setError(kArchiveNoError);
        if (CmObject* map = archive.readObject(nullptr, false))
            map->release();
        // A refused or unknown class was skipped by its size (a null record holds nothing);
        // anything else means the record itself is damaged and what follows is lost.
        ok = archive.getError() == kArchiveWrongClass || archive.getError() == kArchiveNoError;
        if (ok)
            ++skipped_;
    }
    archive.setClassFilter(previous);
    archive.setError(previousError);
    return ok;
}

void registerDrumMapPoolClasses()
{
    registerClass<PDrumMapPool>(FShared::classRecord(), &createDefaultInstance<PDrumMapPool>,
                                PDrumMapPool::kClassVersion);
}

} // namespace lumetra
