#include "foundation/object/FArchive.h"
#include "persistence/archives/ArchiveSupport.h"

#include <mutex>
#include <unordered_set>

namespace lumetra::archive_support {

namespace {

std::mutex& damageLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::unordered_set<uint64_t>& damaged()
{
    static auto* serials = new std::unordered_set<uint64_t>;
    return *serials;
}

} // namespace

void markDamaged(const FArchive& archive)
{
    std::lock_guard<std::mutex> guard(damageLock());
    damaged().insert(archive.getSerial());
}

bool takeDamage(const FArchive& archive)
{
    std::lock_guard<std::mutex> guard(damageLock());
    return damaged().erase(archive.getSerial()) != 0;
}

} // namespace lumetra::archive_support
