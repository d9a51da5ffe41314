// Untrusted bytes as a stored time: the first byte chooses the binary form of the time or
// an attribute tree holding its "Time" and "Domain" record. Reading, then splitting,
// printing, converting and writing what was read must end cleanly, whatever the domain
// id, period or maps.
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TTime.h"
#include "transport/TransportRegistration.h"

#include "foundation/object/FArchive.h"
#include "foundation/text/CmStr.h"

namespace {

void exercise(lumetra::TTime& time)
{
    lumetra::TTimeFields fields;
    time.split(fields);
    (void)time.join(fields);
    lumetra::CmStr text;
    time.getText(text);
    for (int32_t id = 1; id < lumetra::kTimeDomainCount; ++id)
        (void)time.convertInto(lumetra::TTimeDomain(id));
    auto* out = new lumetra::FMemoryStream;
    {
        lumetra::FBinaryArchive writer(out, true);
        time.write(writer);
    }
    auto* tree = new lumetra::FAttributes;
    time.saveAttributes(*tree);
    tree->release();
    out->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerTransport(), true);
    (void)registered;
    // No tempo or signature track is linked here: a musical time fails to read.
    static const lumetra::FClassAllowList maps{};
    static const lumetra::FClassAllowList trees{"FAttributes", "Attributes"};
    if (size == 0)
        return 0;
    const bool attributes = data[0] & 1;
    auto* stream = new lumetra::FMemoryStream;
    if (size > 1)
        stream->write(data + 1, int64_t(size - 1));
    stream->rewind();
    lumetra::TTime time;
    if (attributes) {
        auto* tree = new lumetra::FAttributes;
        bool read;
        {
            lumetra::FBinaryArchive archive(stream, false);
            archive.setClassFilter(&trees);
            read = tree->read(archive);
        }
        if (read && time.loadAttributes(*tree))
            exercise(time);
        tree->release();
    } else {
        bool read;
        {
            lumetra::FBinaryArchive archive(stream, false);
            archive.setClassFilter(&maps);
            read = time.read(archive);
        }
        if (read)
            exercise(time);
    }
    stream->release();
    return 0;
}
