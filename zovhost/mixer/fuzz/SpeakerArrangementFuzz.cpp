// Speaker arrangements come from settings and projects of other machines: any bytes read
// harmlessly as an arrangement (first byte even) or a single speaker, and what was read goes
// through attributes into a fresh one and is written again.
#include <cstddef>
#include <cstdint>

#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/ZovHostRegistration.h"
#include "zovhost/mixer/ZOVSpeakerArrangement.h"

namespace {

using namespace lumetra;

template <typename T>
void exercise(const uint8_t* data, size_t size)
{
    auto* object = new T();
    FMemoryStream in;
    in.write(data, int64_t(size));
    in.rewind();
    {
        FBinaryArchive archive(&in, false);
        object->read(archive);
    }
    auto* tree = new FAttributes;
    object->saveAttributes(*tree);
    auto* back = new T();
    back->loadAttributes(*tree);
    (void)back->isEqual(object);
    if constexpr (requires { back->getChannelMask(nullptr); }) {
        int32_t order[ZOVSpeakerArrangement::kMaxSpeakers];
        (void)back->getChannelMask(order);
    }
    FMemoryStream out;
    {
        FBinaryArchive archive(&out, true);
        back->write(archive);
    }
    back->release();
    tree->release();
    object->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = [] {
        registerZovHost();
        return true;
    }();
    (void)registered;
    if (size < 1 || size > 100000)
        return 0;
    if (data[0] % 2 == 0)
        exercise<ZOVSpeakerArrangement>(data + 1, size - 1);
    else
        exercise<ZOVSpeakerProperties>(data + 1, size - 1);
    return 0;
}
