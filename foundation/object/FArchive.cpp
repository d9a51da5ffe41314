/*
 * Keeps the state that archives of either direction share while records nest: the depth and stack
 * of open reads, one failure text, lent references and chained links. Each object's data goes
 * through readBody, which calls the object's own read; that read can come back here to note a
 * reason, and readBody turns it into the failure text or forgets it. Lent references are settled
 * when the archive is destroyed, and some move to a process-wide list that releaseKeptObjects
 * empties. Reset hooks live in a second such list, each under its own mutex.
 */
#include "foundation/object/FArchive.h"

#include "foundation/object/CmObject.h"
#include "foundation/object/FClass.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace lumetra {

FClassFilter::~FClassFilter() = default;

namespace {
bool nameBefore(const char* left, const char* right) { return std::strcmp(left, right) < 0; }
} // namespace

FClassAllowList::FClassAllowList(std::initializer_list<const char*> names)
{
    names_.reserve(names.size());
    for (const char* name : names)
        if (name)
            names_.push_back(name);
    // allows() searches by halves, so the names must stay sorted by the same nameBefore it
    // searches with.
    std::sort(names_.begin(), names_.end(), nameBefore);
}

void FClassAllowList::add(const char* name)
{
    // Inserting at the upper bound keeps the order without sorting again; a repeated name lands
    // after its equal and does no harm.
    if (name)
        names_.insert(std::upper_bound(names_.begin(), names_.end(), name, nameBefore), name);
}

bool FClassAllowList::allows(const FClass& record) const
{
    const char* name = record.getName();
    return name && std::binary_search(names_.begin(), names_.end(), name, nameBefore);
}

// Complete before the destructor below, because the unique_ptr member needs the full type to
// delete it.
struct FArchive::ChainedLinks {
    std::unordered_set<const CmObject*> links;
};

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

FArchive::FArchive(FByteStream* stream, bool writing) : stream_(stream), writing_(writing) {}

FArchive::~FArchive()
{
    // An object lent twice with a count of 2 is released once, to 1, and its second entry then
    // goes to the kept list.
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
    // Say a record at depth 2 fails inside one at depth 1. If the outer read also fails, the inner
    // text stays; if it succeeds, 2 > 1 clears it; if it first reads another record at depth 2,
    // that read clears it on entry.
    ++depth_;
    // A failure recorded at this depth or deeper belongs to an earlier record that its
    // holder passed over, since it goes on reading.
    if (!failure_.empty() && failureDepth_ >= depth_ && !failureKept_)
        failure_.clear();
    if (chained_)
        chained_->links.erase(object);
    reading_.push_back(object);
    const bool ok = object->read(*this);
    reading_.pop_back();
    if (!ok)
        describeFailure(object->getClassName(), reasonDepth_ == depth_ && !reason_.empty() ? reason_
                                                                                           : "is damaged or cut short");
    else if (!failure_.empty() && failureDepth_ > depth_ && !failureKept_)
        failure_.clear(); // what failed inside was passed over by this record's reader
    // Cleared on success too, so that the next record at this depth cannot inherit the reason.
    if (reasonDepth_ >= depth_)
        reason_.clear();
    --depth_;
    return ok;
}

void FArchive::noteFailure(const std::string& reason)
{
    if (!reason_.empty() && reasonDepth_ == depth_)
        return;
    reason_ = reason;
    reasonDepth_ = depth_;
}

void FArchive::describeFailure(const char* className, const std::string& what)
{
    // Inner records return first, so keeping the earliest text names the innermost one that
    // failed.
    if (!failure_.empty())
        return;
    failure_ = std::string("the record \"") + (className ? className : "?") + "\" " + what;
    failureDepth_ = depth_;
}

void FArchive::describeInnerFailure(const std::string& what)
{
    if (!failure_.empty())
        return;
    const char* enclosing = readingClassName();
    failure_ = enclosing ? std::string("the record \"") + enclosing + "\" holds " + what : what;
    // One deeper than the enclosing record, so readBody drops this text if that record's read
    // still succeeds.
    failureDepth_ = depth_ + 1;
}

const char* FArchive::readingClassName() const
{
    return reading_.empty() ? nullptr : reading_.back()->getClassName();
}

bool FArchive::isBeingRead(const CmObject* object) const
{
    for (const CmObject* open : reading_)
        if (open == object)
            return true;
    return false;
}

void FArchive::noteChained(const CmObject* link)
{
    if (!link)
        return;
    if (!chained_)
        chained_ = std::make_unique<ChainedLinks>();
    chained_->links.insert(link);
}

bool FArchive::isChainedByARead(const CmObject* link) const
{
    return chained_ && chained_->links.count(link) != 0;
}

void FArchive::releaseKeptObjects()
{
    // Swapped out under the lock but released outside it, since a release may destroy an object
    // whose cleanup needs the same lock.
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
    // Works on a copy, so a hook added during the run first runs in the next one.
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
