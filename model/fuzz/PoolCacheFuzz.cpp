// Untrusted bytes as the cache file of a pool of three audio clips: the framing must keep
// every item to its own record and never read past the data.
#include "model/ModelRegistration.h"
#include "model/PPool.h"
#include "model/tests/PoolTestSupport.h"

#include "persistence/streams/FMemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerModel(), test::registerClipDoubles(), true);
    (void)registered;
    static PPool* pool = [] {
        auto* made = new PPool(nullptr);
        for (const char* name : {"/a/one.wav", "/a/two.wav", "/a/three.wav"}) {
            test::Ref<test::PAudioClip> clip(test::clipAt(name, 100));
            made->addMedia(clip.get());
        }
        return made;
    }();
    auto* stream = new FMemoryStream;
    if (size > 0)
        stream->write(data, int64_t(size));
    stream->rewind();
    pool->readCache(*stream);
    stream->release();
    return 0;
}
