/*
 * Takes finished render jobs and superseded file paths to the main thread through one queue, an
 * item per idle pass. append() queues an item and registers with the idle hook if needed;
 * handleMessage() then completes and disposes of a released job, or deletes a path once
 * mayDelete() agrees. One mutex guards the queue, the created files, the registration flag and the
 * last completion time. It is not recursive, so calls to the idle hook and to jobs are made with
 * it let go.
 */
#include "audio/fades/MFadeModifier.h"

#include "audio/fades/MFade.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"

#include <atomic>
#include <chrono>

namespace lumetra {

namespace {

int32_t steadyMilliseconds()
{
    using namespace std::chrono;
    return int32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<MFadeModifier::Clock> gClock{&steadyMilliseconds};

MIdleHook* idleHook() { return MModelServices::instance().idle; }

} // namespace

// Raised by each job built as asynchronous and lowered in its destructor, so a job that is done
// but still queued counts too. mayDelete() waits for zero.
std::atomic<int32_t>& MFadeJob::liveCount()
{
    static std::atomic<int32_t> count{0};
    return count;
}

MFadeModifier::~MFadeModifier() = default;

MFadeModifier& MFadeModifier::instance()
{
    static MFadeModifier* modifier = new MFadeModifier;
    return *modifier;
}

void MFadeModifier::setClock(Clock clock) { gClock.store(clock ? clock : &steadyMilliseconds); }

int32_t MFadeModifier::now() { return gClock.load()(); }

void MFadeModifier::append(Item item)
{
    bool wasIdle = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The queue can be empty while the registration still stands, since handleMessage() gives
        // it up on a later pass that finds nothing. An item added in between must not register
        // again.
        wasIdle = queue_.empty() && !registered_;
        queue_.push_back(item);
        // Decided under the lock, so that two adders never both register.
        if (wasIdle)
            registered_ = true;
    }
    // The idle list guards itself; registering under the queue lock could deadlock with
    // an idle pass that holds the list and waits for the queue.
    if (wasIdle)
        if (MIdleHook* hook = idleHook())
            hook->addIdleReceiver(this);
}

void MFadeModifier::addJob(MFadeJob* job)
{
    if (job)
        append({job, nullptr});
}

void MFadeModifier::addPath(const FNPath& path) { append({nullptr, new FNPath(path)}); }

void MFadeModifier::noteCreatedFile(const FNPath& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    created_.insert(path.nativePath());
}

bool MFadeModifier::mayDelete(int32_t time) const
{
    if (MFadeJob::liveCount().load(std::memory_order_acquire) != 0)
        return false;
    MProject& project = MProject::instance();
    for (int32_t i = 0; i < project.getRootCount(); ++i)
        if (MRoot* root = project.getRootAt(i); root && root->hasPendingUpdates())
            return false;
    // Zero means there is no completion to wait for. With one at 12000, a pass at 16999 sees 4999
    // and waits; at 17000 it sees 5000 and may delete.
    return lastCompletion_ == 0 || time - lastCompletion_ >= kDeletionDelay;
}

// True means the item is done with, not that a file was deleted. A file already gone counts as
// done; false keeps the path queued for another try.
bool MFadeModifier::deletePath(FNPath& path)
{
    const std::string native = path.nativePath();
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    // Never a file this program did not render: such a path is only forgotten.
    if (created_.count(native) == 0)
        return true;
    if (files.removeFile(&path) || !files.exists(&path)) {
        created_.erase(native);
        return true;
    }
    return false;
}

bool MFadeModifier::handleMessage(FMessage* message)
{
    if (!message || !message->isID(kIdleMessage))
        return true;
    std::unique_lock<std::mutex> guard(lock_);
    if (queue_.empty()) {
        registered_ = false;
        guard.unlock();
        if (MIdleHook* hook = idleHook())
            hook->removeIdleReceiver(this);
        return true;
    }
    Item item = queue_.front();
    queue_.pop_front();
    if (item.job) {
        if (!item.job->hasFlag(MFadeJob::kReleased)) {
            queue_.push_back(item); // the worker still uses it
            return true;
        }
        guard.unlock();
        // Completing changes the fade and its project; an adder must not wait for that.
        item.job->complete();
        item.job->dispose();
        // Locked again because lastCompletion_ is shared. The time is read after complete(), so
        // the delay does not start while the job is still being applied.
        guard.lock();
        lastCompletion_ = now();
        return true;
    }
    if (item.path) {
        const int32_t time = now();
        if (mayDelete(time)) {
            // The delay has been served, so the paths behind this one need not wait for it again
            // until another job completes.
            lastCompletion_ = 0;
            if (deletePath(*item.path)) {
                item.path->release();
                return true;
            }
        }
        queue_.push_back(item);
    }
    return true;
}

// Items are moved out under the lock and dropped without it. The registration stays; the next idle
// pass finds the queue empty and gives it up.
void MFadeModifier::clear()
{
    std::deque<Item> items;
    {
        std::lock_guard<std::mutex> guard(lock_);
        items.swap(queue_);
    }
    for (Item& item : items) {
        if (item.job)
            item.job->dispose();
        if (item.path)
            item.path->release();
    }
}

void MFadeModifier::endProgram()
{
    bool wasRegistered = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        wasRegistered = registered_;
        // Left true, this would keep append() from registering, and the next program's items would
        // wait for an idle pass that does not come.
        registered_ = false;
    }
    if (wasRegistered)
        if (MIdleHook* hook = idleHook())
            hook->removeIdleReceiver(this);
    clear();
    std::lock_guard<std::mutex> guard(lock_);
    created_.clear();
    lastCompletion_ = 0;
}

int32_t MFadeModifier::getQueuedCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return int32_t(queue_.size());
}

bool MFadeModifier::isRegistered() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return registered_;
}

int32_t MFadeModifier::getLastCompletion() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return lastCompletion_;
}

void MFadeModifier::resetForTesting()
{
    MFadeModifier& modifier = instance();
    modifier.clear();
    std::lock_guard<std::mutex> guard(modifier.lock_);
    modifier.created_.clear();
    modifier.registered_ = false;
    modifier.lastCompletion_ = 0;
    gClock.store(&steadyMilliseconds);
}

void registerFadeModifierClasses()
{
    registerClass<MFadeModifier>(CmObject::classRecord(), nullptr, 0);
    // At the end of the run nothing queued is completed and no file deleted.
    static FTerminator shutdown([] { return MFadeModifier::instance().clear(), true; }, "MFadeModifier");
}

} // namespace lumetra
