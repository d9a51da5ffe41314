/*
 * Records progress displays as a stack of sessions and raises an abort on one of them after a set
 * number of bar updates. begin() appends a record and pushes its index, the setters write to the
 * record on top of the stack, and end() pops the index while the record stays. An abort request
 * waits in abortAfter_ until an abortable display begins, then moves to abortTarget_ and abortAt_,
 * which countUpdate() checks.
 */
#include "platform/dialogs/Progress.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

// Without a window nothing shows and nobody can abort.
class SilentProgress : public ProgressBackend {
public:
    void begin(const ProgressRequest&) override {}
    void setText(std::string_view) override {}
    void setFraction(double) override {}
    void setStepText(std::string_view) override {}
    void setStepFraction(double) override {}
    bool aborted() const override { return false; }
    void end() override {}
};

std::atomic<ProgressBackend*> installed{nullptr};

} // namespace

void ScriptedProgress::abortAfter(int32_t updates) { abortAfter_ = updates < 0 ? 0 : updates; }

// The pointer leads into records_, so it holds only until the next begin() or clear(); the stack
// keeps indices because push_back may move the records.
ProgressRecord* ScriptedProgress::current() { return stack_.empty() ? nullptr : &records_[stack_.back()]; }

void ScriptedProgress::begin(const ProgressRequest& request)
{
    records_.push_back(ProgressRecord{request, {}, {}, {}, {}, 0, false, false});
    stack_.push_back(records_.size() - 1);
    // Tests whether a count is waiting, not its value, so 0 passes too.
    if (abortAfter_ && request.abortable) {
        abortTarget_ = records_.size() - 1;
        abortAt_ = *abortAfter_;
        abortAfter_.reset();
        if (abortAt_ == 0)
            records_.back().aborted = true;
    }
}

void ScriptedProgress::setText(std::string_view text)
{
    if (ProgressRecord* r = current())
        r->texts.emplace_back(text);
}

void ScriptedProgress::countUpdate()
{
    ProgressRecord* r = current();
    if (!r)
        return;
    ++r->updates;
    // The index test keeps an inner display's updates from raising the outer one's abort. After
    // abortAfter(2) the target's first update compares 1 >= 2 and nothing happens; the second
    // compares 2 >= 2 and raises it.
    if (abortTarget_ && *abortTarget_ == stack_.back() && r->updates >= abortAt_)
        r->aborted = true;
}

void ScriptedProgress::setFraction(double fraction)
{
    if (ProgressRecord* r = current()) {
        r->fractions.push_back(fraction);
        countUpdate();
    }
}

void ScriptedProgress::setStepText(std::string_view text)
{
    if (ProgressRecord* r = current())
        r->stepTexts.emplace_back(text);
}

void ScriptedProgress::setStepFraction(double fraction)
{
    if (ProgressRecord* r = current()) {
        r->stepFractions.push_back(fraction);
        countUpdate();
    }
}

bool ScriptedProgress::aborted() const { return !stack_.empty() && records_[stack_.back()].aborted; }

void ScriptedProgress::end()
{
    if (stack_.empty())
        return;
    records_[stack_.back()].ended = true;
    stack_.pop_back();
}

void ScriptedProgress::clear()
{
    records_.clear();
    stack_.clear();
    abortAfter_.reset();
    abortTarget_.reset();
    abortAt_ = 0;
}

ProgressBackend& progressBackend()
{
    // Allocated once and not deleted, so the reference stays valid even while other statics are
    // destroyed at exit.
    static SilentProgress* host = new SilentProgress;
    ProgressBackend* set = installed.load();
    return set ? *set : *host;
}

void setProgressBackend(ProgressBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
