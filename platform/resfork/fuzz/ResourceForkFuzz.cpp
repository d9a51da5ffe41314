// A resource fork from outside, opened through the fork store and read a resource at a
// time while the fork changes under it. The first two bytes give where the fork is cut
// after the map was read, the third how many resources are read before the cut; the rest
// is the fork. Whatever reads whole must read the same a resource at a time, and a write
// of the map either writes what it read or leaves the fork as it is.
#include "platform/fsmeta/FsMeta.h"
#include "platform/resfork/ResourceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using lumetra::resfork::Resource;
using lumetra::resfork::ResourceFile;

namespace {

// The store reads forks of files that exist: one empty file serves every input.
const std::string& forkedFile()
{
    static const std::string path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-fork-fuzz-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        close(fd);
        return pattern;
    }();
    return path;
}

bool sameResource(const Resource& a, const Resource& b)
{
    return a.type == b.type && a.id == b.id && a.name == b.name && a.attributes == b.attributes && a.data == b.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const std::string& file = forkedFile();
    const std::vector<uint8_t> bytes(data + 3, data + size);
    const size_t cut = bytes.empty() ? 0 : (size_t(data[0]) << 8 | data[1]) % (bytes.size() + 1);
    const size_t before = data[2];

    lumetra::fsmeta::MemoryForkStore store;
    lumetra::fsmeta::setForkStore(&store);
    store.fork(file) = bytes;
    std::vector<Resource> whole;
    const bool parsed = ResourceFile::parse(bytes.data(), bytes.size(), whole);
    auto fork = ResourceFile::open(file.c_str(), true);
    if (parsed && !bytes.empty() && !fork)
        std::abort();
    if (fork) {
        // Without a whole reading, ask for what the input's own bytes name.
        if (!parsed)
            for (size_t i = 0; i + 6 <= bytes.size() && i < 64; i += 6)
                whole.push_back({uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 | uint32_t(bytes[i + 2]) << 8 |
                                     bytes[i + 3],
                                 int16_t(bytes[i + 4] << 8 | bytes[i + 5]), "", 0, {}});
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i == before)
                store.fork(file).resize(cut);
            const Resource* one = fork->get(whole[i].type, whole[i].id);
            // Before the cut, a fork that reads whole reads the same a resource at a time
            // (of two with one type and id, the first is answered).
            if (parsed && i < before) {
                size_t first = 0;
                while (whole[first].type != whole[i].type || whole[first].id != whole[i].id)
                    ++first;
                if (!one || !sameResource(*one, whole[first]))
                    std::abort();
            }
        }
        const std::vector<uint8_t> held = store.fork(file);
        if (fork->writeMap()) {
            std::vector<Resource> back;
            if (!ResourceFile::parse(store.fork(file).data(), store.fork(file).size(), back) || back.size() != fork->count())
                std::abort();
        } else if (store.fork(file) != held) {
            std::abort();
        }
    }
    lumetra::fsmeta::setForkStore(nullptr);
    return 0;
}
