/*
 * Records a type and creator code for created files in two places: a map in memory, guarded by a
 * lock, and an extended attribute on the file itself. stampCreatedFile writes both. The two
 * lookups are separate: findFinderStamp sees only the map, readFinderStampAttribute only the
 * attribute.
 */
#include "persistence/files/FFinderStamp.h"

#include "persistence/files/FNFileSystem.h"

#include <sys/xattr.h>

#include <map>
#include <mutex>

namespace lumetra {

namespace {

constexpr const char* kAttribute = "user.lumetra.finder";
constexpr uint32_t kUnknownCreator = 0x3F3F3F3F; // "????"

struct Stamps {
    std::mutex lock;
    std::map<std::string, FFinderStamp> byPath;
};

Stamps& stamps()
{
    // Never destroyed, so lookups still work while the program exits.
    static auto* all = new Stamps;
    return *all;
}

void put(uint8_t* bytes, uint32_t code)
{
    // The most significant byte goes first, whatever the machine's byte order, and get relies on
    // that.
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(code >> (24 - 8 * i));
}

uint32_t get(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

} // namespace

void stampCreatedFile(const std::string& nativePath, uint32_t type)
{
    const uint32_t creator = FNFileSystem::getNativeFileSystem().getCreatorCode();
    // With an unknown creator, neither the map nor the file is stamped.
    if (nativePath.empty() || creator == kUnknownCreator)
        return;
    {
        // The lock covers only the map and is released before the file system call.
        std::lock_guard<std::mutex> guard(stamps().lock);
        stamps().byPath[nativePath] = FFinderStamp{type, creator};
    }
    uint8_t bytes[8];
    put(bytes, type);
    put(bytes + 4, creator);
    // Best effort: a file system without user attributes keeps only the record.
    (void)::setxattr(nativePath.c_str(), kAttribute, bytes, sizeof bytes, 0);
}

bool findFinderStamp(const std::string& nativePath, FFinderStamp& out)
{
    std::lock_guard<std::mutex> guard(stamps().lock);
    const auto it = stamps().byPath.find(nativePath);
    if (it == stamps().byPath.end())
        return false;
    out = it->second;
    return true;
}

bool readFinderStampAttribute(const std::string& nativePath, FFinderStamp& out)
{
    uint8_t bytes[8];
    // A shorter attribute gives a smaller count and a longer one an error, so only exactly 8 bytes
    // are accepted; otherwise out stays untouched.
    if (::getxattr(nativePath.c_str(), kAttribute, bytes, sizeof bytes) != ssize_t(sizeof bytes))
        return false;
    out.type = get(bytes);
    out.creator = get(bytes + 4);
    return true;
}

void clearFinderStampsForTesting()
{
    std::lock_guard<std::mutex> guard(stamps().lock);
    stamps().byPath.clear();
}

} // namespace lumetra
