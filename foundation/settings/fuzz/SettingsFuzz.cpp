// Untrusted bytes as the body of a settings file: sections, entries and the saver block,
// which a registered saver then reads.
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/SettingsRegistration.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

#include <cstdint>
#include <vector>

namespace {

// Reads an int32 and a text through the saver block's archive.
class Saved : public lumetra::CmObject {
public:
    bool read(lumetra::FArchive& archive) override
    {
        lumetra::CmStr text;
        return archive.getStream()->readInt32(value) && archive.readString(text);
    }
    int32_t value = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static const bool registered = (registerSettings(), true);
    (void)registered;
    FDefaultPool::resetForTesting();
    Saved saved;
    FDefaultPool::addAutoSaver(&saved, 0, 0, "T");
    std::vector<uint8_t> bytes(data, data + size);
    auto* stream = new FMemoryStream(bytes.data(), int64_t(bytes.size()));
    {
        FBinaryArchive archive(stream, false);
        FDefaultPool::getPool().read(archive);
    }
    stream->release();
    FDefaultPool::applyLoaded();
    if (FDefaults* section = FDefaultPool::getSection("S", 3, false))
        (void)section->getString("s");
    FDefaultPool::resetForTesting();
    return 0;
}
