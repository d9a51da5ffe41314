#include "foundation/object/FArchive.h"

#include "foundation/object/CmObject.h"
#include "foundation/object/FClass.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace lumetra {

FClassFilter::~FClassFilter() = default;

bool FClassAllowList::allows(const FClass& record) const
{
    for (const char* name : names_)
        if (record.isClass(name))
            return true;
    return false;
}

namespace {
struct KeptObjects {
    std::mutex lock;
    std::vector<CmObject*> objects;
};

KeptObjects& keptObjects()
{
    static auto* kept = new KeptObjects; // never destroyed: kept objects live until exit
    return *kept;
}
} // namespace

// A derived archive has released its own table's references by now, so a count above 1
// means another holder.
uint64_t FArchive::nextSerial()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

FArchive::~FArchive()
{
    for (CmObject* object : lent_) {
        if (object->getRetainCount() > 1) {
            object->release();
        } else {
            KeptObjects& kept = keptObjects();
            std::lock_guard guard(kept.lock);
            kept.objects.push_back(object);
        }
    }
}

void FArchive::lendObject(CmObject* object)
{
    if (object)
        lent_.push_back(object);
}

bool FArchive::readBody(CmObject* object)
{
    ++depth_;
    reading_.push_back(object);
    const bool ok = object->read(*this);
    reading_.pop_back();
    --depth_;
    return ok;
}

bool FArchive::isBeingRead(const CmObject* object) const
{
    for (const CmObject* open : reading_)
        if (open == object)
            return true;
    return false;
}

void FArchive::releaseKeptObjects()
{
    std::vector<CmObject*> objects;
    {
        KeptObjects& kept = keptObjects();
        std::lock_guard guard(kept.lock);
        objects.swap(kept.objects);
    }
    for (CmObject* object : objects)
        object->release();
}

namespace {
struct ResetHooks {
    std::mutex lock;
    std::vector<void (*)()> functions;
};

ResetHooks& resetHooks()
{
    static auto* hooks = new ResetHooks; // never destroyed: used until exit
    return *hooks;
}
} // namespace

bool FArchive::addResetHook(void (*function)())
{
    if (!function)
        return false;
    ResetHooks& hooks = resetHooks();
    std::lock_guard guard(hooks.lock);
    hooks.functions.push_back(function);
    return true;
}

void FArchive::runResetHooks()
{
    std::vector<void (*)()> functions;
    {
        ResetHooks& hooks = resetHooks();
        std::lock_guard guard(hooks.lock);
        functions = hooks.functions;
    }
    for (auto function : functions)
        function(); // outside the lock: a hook may register another
}

bool FArchive::allowsClass(const FClass& record) const
{
    return !classFilter_ || classFilter_->allows(record);
}

int32_t FArchive::getStoredClassVersion(const char*) { return 0; }

bool FArchive::holdObject(CmObject*) { return false; }

} // namespace lumetra
