/*
 * Routes file dialog requests to the installed backend, or to a host that cancels them all, and
 * implements the scripted backend. Scripting calls build a queue: event calls add to the script at
 * the back, and choosing or cancelling closes it. Running a dialog takes the front script and
 * plays it to the request's client synchronously, so the client's callbacks happen inside the run
 * call.
 */
#include "platform/dialogs/FileDialogs.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

class HostDialogs : public DialogBackend {
public:
    DialogAnswer run(const DialogRequest&) override { return {}; }
};

std::atomic<DialogBackend*> installed{nullptr};

// The scripted dialog as its client sees it: what it would tell the custom area is kept.
class ScriptedSession : public DialogSession {
public:
    // The record is held by reference and the session lives on the stack of run, so a client must
    // not keep the session after finish.
    ScriptedSession(const CmObject* view, std::vector<ScriptedDialogs::Notification>& record)
        : view_(view), record_(record)
    {
    }
    int32_t notify(const char* type, const char* attribute, CmObject*, const std::string& text) override
    {
        record_.push_back({type ? type : "", attribute ? attribute : "", text});
        return view_ ? 0 : -1;
    }
    void selectPopupEntry(int32_t entry) override { entry_ = entry; }
    int32_t entry_ = -1;

private:
    const CmObject* view_;
    std::vector<ScriptedDialogs::Notification>& record_;
};

} // namespace

ScriptedDialogs::Script& ScriptedDialogs::next()
{
    // A new script starts when the last one was closed by choose or cancel, so events scripted
    // after an answer belong to the following dialog.
    if (!open_ || answers_.empty()) {
        answers_.emplace_back();
        open_ = true;
    }
    return answers_.back();
}

void ScriptedDialogs::choose(std::vector<std::string> paths, int32_t filterIndex)
{
    Script& script = next();
    script.answer = DialogAnswer{std::move(paths), filterIndex};
    open_ = false;
}

void ScriptedDialogs::cancel()
{
    next().cancelled = true;
    open_ = false;
}

void ScriptedDialogs::showFolder(std::string folder)
{
    DialogEvent event;
    event.kind = DialogEventKind::newLocation;
    event.path = std::move(folder);
    event.folder = true;
    next().events.push_back(std::move(event));
}

void ScriptedDialogs::selectEntry(std::string path, bool folder)
{
    DialogEvent event;
    event.kind = DialogEventKind::selectEntry;
    event.path = std::move(path);
    event.folder = folder;
    next().events.push_back(std::move(event));
}

void ScriptedDialogs::pickPopupEntry(int32_t entry)
{
    DialogEvent event;
    event.kind = DialogEventKind::popupChoice;
    event.choice = entry;
    next().events.push_back(std::move(event));
}

DialogAnswer ScriptedDialogs::run(const DialogRequest& request)
{
    requests_.push_back(request);
    Script script;
    // A lone script that is still open has events but no answer yet. It stays queued and this
    // dialog is cancelled; with two queued, the front one is already closed and can be played.
    if (!answers_.empty() && !(open_ && answers_.size() == 1)) {
        script = std::move(answers_.front());
        answers_.pop_front();
    } else {
        script.cancelled = true;
    }
    DialogClient* client = request.client;
    if (!client) {
        // Keeps the start entries in step with the requests, one per run.
        startEntries_.push_back(-1);
        return script.answer;
    }
    ScriptedSession session(request.addedView, notifications_);
    DialogEvent customise;
    customise.kind = DialogEventKind::customise;
    client->handleEvent(session, customise);
    DialogEvent start;
    start.kind = DialogEventKind::start;
    client->handleEvent(session, start);
    // Read before the scripted events play, so a later selection by the client does not change the
    // recorded start entry.
    startEntries_.push_back(session.entry_);
    for (DialogEvent& event : script.events)
        client->handleEvent(session, event);
    // Choosing an empty list of paths counts as a cancel here.
    const bool confirmed = !script.cancelled && !script.answer.paths.empty();
    if (confirmed && script.answer.filterIndex >= 0 && !request.popup.empty()) {
        DialogEvent pick;
        pick.kind = DialogEventKind::popupChoice;
        // Filter indices leave out the leading entry for all types: filter 1 with a shift of 1 is
        // pop-up entry 2.
        pick.choice = script.answer.filterIndex + request.popupShift;
        client->handleEvent(session, pick);
    }
    if (!confirmed) {
        DialogEvent cancel;
        cancel.kind = DialogEventKind::cancel;
        client->handleEvent(session, cancel);
        // Clears the filter index too, so finish sees an empty answer.
        script.answer = {};
    }
    client->finish(session, script.answer, confirmed);
    return script.answer;
}

DialogBackend& backend()
{
    static HostDialogs host;
    DialogBackend* set = installed.load();
    return set ? *set : host;
}

void setBackend(DialogBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
