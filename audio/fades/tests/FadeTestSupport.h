#pragma once
// What the fade tests share: an event that is its own fade target, render jobs that only
// record what happened to them, an idle list that counts its receivers, and a clock the
// tests drive.

#include "audio/fades/MCrossFade.h"
#include "audio/fades/MFade.h"
#include "audio/fades/MFadeModifier.h"
#include "audio/fades/MFadeTarget.h"
#include "model/MModelServices.h"
#include "model/tests/TestEvents.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lumetra::test {

class FadeEvent : public TestEvent, public MFadeTarget {
    LUMETRA_DECLARE_CLASS(FadeEvent, TestEvent)
public:
    explicit FadeEvent(double start = 0.0, double length = 0.0, double offset = 0.0)
        : TestEvent(start, length, offset)
    {
    }
    FadeEvent(const FadeEvent& other) : TestEvent(other), MFadeTarget() {}
    CmObject* clone() const override { return new FadeEvent(*this); }

    MEvent* getFadeEvent() override { return this; }
    PAudioClip* getClip() const override { return clip; }
    MDataNode* getParentNode() const override { return TestEvent::getParentNode(); }
    float getVolume() const override { return volume; }
    MFadeTarget* getCrossFadePartner() const override { return crossfade ? crossfade->getPartner() : nullptr; }
    MFadeTarget* getPreviousPartner() const override { return previous; }
    MCrossFade* getCrossFade() const override { return crossfade; }

    static void registerOnce()
    {
        TestEvent::registerClass();
        static const bool done = [] {
            lumetra::registerClass<FadeEvent>(TestEvent::classRecord(), &createDefaultInstance<FadeEvent>);
            return true;
        }();
        (void)done;
    }

    float volume = 1.0f;
    PAudioClip* clip = nullptr;      // not counted
    MCrossFade* crossfade = nullptr; // not counted
    MFadeTarget* previous = nullptr;
};

// A job that does nothing but record the calls it gets.
class RecordingJob final : public MFadeJob {
public:
    explicit RecordingJob(std::vector<std::string>* log, bool valid = true) : log_(log), valid_(valid)
    {
        std::lock_guard<std::mutex> guard(registry());
        alive().insert(this);
    }
    // The jobs not yet disposed; a test ends them once no worker can touch them.
    static std::set<RecordingJob*>& alive()
    {
        static std::set<RecordingJob*> jobs;
        return jobs;
    }
    static std::mutex& registry()
    {
        static std::mutex lock;
        return lock;
    }
    static void disposeAll()
    {
        std::set<RecordingJob*> jobs;
        {
            std::lock_guard<std::mutex> guard(registry());
            jobs.swap(alive());
        }
        for (RecordingJob* job : jobs)
            delete job;
    }
    void execute(uintptr_t) override { note("execute"); }
    void release() override
    {
        note("release");
        {
            std::lock_guard<std::mutex> guard(lock_);
            setFlags(kReleased);
        }
        released_.notify_all();
    }
    // Whether the worker let go of the job within the bound.
    bool waitUntilReleased(std::chrono::seconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> guard(lock_);
        return released_.wait_for(guard, bound, [this] { return hasFlag(kReleased); });
    }
    bool isValid() const override { return valid_; }
    bool createFile() override
    {
        note("createFile");
        return true;
    }
    void complete() override { note("complete"); }
    void dispose() override
    {
        note("dispose");
        {
            std::lock_guard<std::mutex> guard(registry());
            alive().erase(this);
        }
        delete this;
    }

private:
    void note(const char* what)
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (log_)
            log_->push_back(what);
    }
    std::mutex lock_;
    std::condition_variable released_;
    std::vector<std::string>* log_;
    bool valid_;
};

// The idle list of the event controller, as the model reaches it.
class CountingIdleList final : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override
    {
        std::lock_guard<std::mutex> guard(lock);
        receivers.push_back(receiver);
        ++adds;
    }
    void removeIdleReceiver(CmObject* receiver) override
    {
        std::lock_guard<std::mutex> guard(lock);
        receivers.erase(std::remove(receivers.begin(), receivers.end(), receiver), receivers.end());
    }
    bool has(CmObject* receiver)
    {
        std::lock_guard<std::mutex> guard(lock);
        return std::find(receivers.begin(), receivers.end(), receiver) != receivers.end();
    }
    std::mutex lock;
    std::vector<CmObject*> receivers;
    std::atomic<int32_t> adds{0};
};

inline std::atomic<int32_t> gTestMilliseconds{0};
inline int32_t testClock() { return gTestMilliseconds.load(); }

} // namespace lumetra::test
