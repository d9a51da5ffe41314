// Untrusted bytes through the RIFF container reader, and through the check of a written
// container against its write's log: the bytes as given, and a known written container cut
// and changed by them.
#include "persistence/PersistenceRegistration.h"
#include "persistence/archives/fuzz/ArchiveReaders.h"
#include "persistence/attributes/FAttributes.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kForm = int32_t(lumetra::fourcc("Lmtp"));

struct Written {
    lumetra::FRiffWriteLog log;
    std::vector<uint8_t> bytes;
};

// Two roots of nested records: class definitions, references to them, and bodies between.
const Written& written()
{
    static const Written* once = [] {
        using namespace lumetra;
        auto* result = new Written;
        auto* first = new FAttributes;
        first->setInt("Count", 3);
        first->setCString("Name", "first");
        auto* inner = new FAttributes;
        inner->setFloat("Gain", 0.5);
        inner->setCString("Text", "inner");
        first->setAttributes("Inner", inner, true);
        auto* second = new FAttributes;
        second->setInt("Count", 4);
        second->setCString("Name", "second");
        auto* stream = new FMemoryStream;
        {
            FRiffFile file(stream);
            file.addRoot("First", first);
            file.addRoot("Second", second);
            if (!file.write(kForm, &result->log))
                std::abort();
        }
        result->bytes.assign(stream->getBuffer(), stream->getBuffer() + stream->getSize());
        stream->release();
        first->release();
        second->release();
        return result;
    }();
    return *once;
}

bool check(const std::vector<uint8_t>& bytes)
{
    lumetra::FMemoryStream* s = lumetra::fuzzing::streamOver(bytes.data(), bytes.size());
    std::string why;
    const bool ok = lumetra::FRiffFile::checkWritten(*s, kForm, written().log, why);
    if (ok == why.empty()) {
        // Framing as written is a container its reader takes.
        if (ok) {
            lumetra::FRiffFile file(s);
            if (!file.read(kForm))
                std::abort();
        }
    } else {
        std::abort(); // a refusal always says why, an acceptance never
    }
    s->release();
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (lumetra::registerPersistence(), true);
    (void)registered;
    lumetra::fuzzing::readRiff(data, size, kForm);
    check(std::vector<uint8_t>(data, data + size));
    // The written container, cut to the length the first two bytes give, then changed at
    // the places the following triples give.
    std::vector<uint8_t> damaged = written().bytes;
    if (size >= 2) {
        const size_t keep = (size_t(data[0]) << 8 | data[1]) % (damaged.size() + 2);
        if (keep <= damaged.size())
            damaged.resize(keep);
        else
            damaged.push_back(0);
        for (size_t i = 2; i + 3 <= size && !damaged.empty(); i += 3)
            damaged[(size_t(data[i]) << 8 | data[i + 1]) % damaged.size()] ^= data[i + 2];
    }
    const bool accepted = check(damaged);
    if (size < 2 && !accepted)
        std::abort(); // the container as written is always taken
    return 0;
}
