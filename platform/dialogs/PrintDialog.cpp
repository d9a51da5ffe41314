/*
 * Answers print dialog requests from a queue of prepared answers, or with a default, unconfirmed
 * answer when the queue is empty or no backend is installed.
 */
#include "platform/dialogs/PrintDialog.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

// Without a window nobody can choose: every print dialog is cancelled.
class CancellingPrintDialogs : public PrintDialogBackend {
public:
    PrintDialogAnswer run(const PrintDialogRequest&) override { return {}; }
};

std::atomic<PrintDialogBackend*> installed{nullptr};

} // namespace

void ScriptedPrintDialogs::confirm(PrintDialogAnswer answer)
{
    // Set here so that a caller need only fill in the choices; cancel() queues the default answer,
    // whose flag stays false.
    answer.confirmed = true;
    script_.push_back(std::move(answer));
}

void ScriptedPrintDialogs::cancel() { script_.push_back(PrintDialogAnswer{}); }

PrintDialogAnswer ScriptedPrintDialogs::run(const PrintDialogRequest& request)
{
    // Recorded before the script is looked at, so that an unscripted request is kept too.
    requests_.push_back(request);
    if (script_.empty()) {
        ++unscripted_;
        return {};
    }
    PrintDialogAnswer answer = std::move(script_.front());
    script_.pop_front();
    return answer;
}

PrintDialogBackend& printDialogBackend()
{
    static CancellingPrintDialogs host;
    PrintDialogBackend* backend = installed.load();
    return backend ? *backend : host;
}

void setPrintDialogBackend(PrintDialogBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
