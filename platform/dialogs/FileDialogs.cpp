#include "platform/dialogs/FileDialogs.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

class HostDialogs : public DialogBackend {
public:
    DialogAnswer run(const DialogRequest&) override { return {}; }
};

std::atomic<DialogBackend*> installed{nullptr};

} // namespace

void ScriptedDialogs::choose(std::vector<std::string> paths, int32_t filterIndex)
{
    answers_.push_back(DialogAnswer{std::move(paths), filterIndex});
}

void ScriptedDialogs::cancel() { answers_.push_back(DialogAnswer{}); }

DialogAnswer ScriptedDialogs::run(const DialogRequest& request)
{
    requests_.push_back(request);
    if (answers_.empty())
        return {};
    DialogAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

DialogBackend& backend()
{
    static HostDialogs host;
    DialogBackend* set = installed.load();
    return set ? *set : host;
}

void setBackend(DialogBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
