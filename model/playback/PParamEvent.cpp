#include "model/playback/PParamEvent.h"

#include "foundation/object/FBlockPool.h"
#include "foundation/object/FClass.h"

#include <new>

namespace lumetra {

namespace {

// Process-wide and never destroyed: events may be dropped by output threads at exit.
FBlockPool& paramEventPool()
{
    static FBlockPool* pool = new FBlockPool(4096, sizeof(PParamEvent));
    return *pool;
}

} // namespace

PParamEvent::PParamEvent(PParamReceiver* receiver, int32_t parameter, float value, float endValue)
    : receiver_(receiver), parameter_(parameter), value_(value), secondValue_(endValue), endValue_(endValue)
{
}

void* PParamEvent::operator new(std::size_t size)
{
    // A derived kind of another size comes from the heap.
    if (size != sizeof(PParamEvent))
        return ::operator new(size);
    return paramEventPool().allocate();
}

void PParamEvent::operator delete(void* block, std::size_t size)
{
    if (!block)
        return;
    if (size != sizeof(PParamEvent)) {
        ::operator delete(block);
        return;
    }
    paramEventPool().free(block);
}

void registerParamEventClasses()
{
    registerClass<PParamEvent>(PEvent::classRecord(), &createDefaultInstance<PParamEvent>);
}

} // namespace lumetra
