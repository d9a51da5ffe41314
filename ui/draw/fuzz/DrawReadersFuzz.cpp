// Untrusted bytes through the readers of stored polygons and colour sets. A read that
// fails must leave the value as it was; one that succeeds must write back what it read.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/draw/DrawRegistration.h"
#include "ui/draw/UColorSet.h"
#include "ui/draw/UGeometry.h"

#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes stored(lumetra::CmObject& object)
{
    lumetra::FMemoryStream stream;
    {
        lumetra::FBinaryArchive archive(&stream, true);
        if (!object.write(archive))
            std::abort();
    }
    return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
}

bool readFrom(lumetra::CmObject& object, const uint8_t* data, size_t size)
{
    uint8_t none = 0;
    lumetra::FMemoryStream stream(size ? const_cast<uint8_t*>(data) : &none, int64_t(size));
    lumetra::FBinaryArchive archive(&stream, false);
    return object.read(archive);
}

// Reads into a value that already holds something and checks the outcome.
void check(lumetra::CmObject& object, const uint8_t* data, size_t size)
{
    const Bytes before = stored(object);
    if (!readFrom(object, data, size)) {
        if (stored(object) != before)
            std::abort();
        return;
    }
    const Bytes after = stored(object);
    if (after.size() > size)
        std::abort();
    if (!readFrom(object, after.data(), after.size()) || stored(object) != after)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerDraw(), true);
    (void)registered;

    lumetra::UPolygon polygon;
    polygon.moveTo(lumetra::UPoint(1, 2));
    polygon.lineTo(lumetra::UPoint(3, 4));
    check(polygon, data, size);

    auto* set = new lumetra::UColorSet("Kept");
    set->setColor("k", lumetra::UColor(uint32_t(0x123456)), -1);
    set->saveAsDefaults();
    check(*set, data, size);
    set->release();
    return 0;
}
