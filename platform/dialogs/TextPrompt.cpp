/*
 * Answers text prompts from a queue of scripted steps, and with an unconfirmed, empty answer when
 * the queue is empty or no backend is installed.
 */
#include "platform/dialogs/TextPrompt.h"

#include <atomic>
#include <cstdint>

namespace lumetra::dialogs {

namespace {

// Without a window nobody can type: every prompt is cancelled.
class CancellingPrompts : public TextPromptBackend {
public:
    TextPromptAnswer run(const TextPromptRequest&) override { return {}; }
};

std::atomic<TextPromptBackend*> installed{nullptr};

} // namespace

void ScriptedTextPrompts::type(std::string text) { script_.push_back(Step{Step::typed, std::move(text)}); }
void ScriptedTextPrompts::accept() { script_.push_back(Step{Step::accepted, {}}); }
void ScriptedTextPrompts::cancel() { script_.push_back(Step{Step::cancelled, {}}); }

TextPromptAnswer ScriptedTextPrompts::run(const TextPromptRequest& request)
{
    // A hidden text (a password) is never kept.
    requests_.push_back(request);
    // Only the recorded copy is cleared; the request itself keeps its text, so an accept() step on
    // a hidden prompt still answers with what was offered.
    if (request.hidden)
        requests_.back().defaultText.clear();
    if (script_.empty()) {
        ++unscripted_;
        return {};
    }
    Step step = std::move(script_.front());
    script_.pop_front();
    switch (step.kind) {
    case Step::typed: return TextPromptAnswer{true, std::move(step.text)};
    case Step::accepted: return TextPromptAnswer{true, request.defaultText};
    // Falls out to the default answer below, the same one an unscripted prompt gets; only the
    // unscripted_ count tells the two apart.
    case Step::cancelled: break;
    }
    return {};
}

TextPromptBackend& textPromptBackend()
{
    static CancellingPrompts host;
    TextPromptBackend* backend = installed.load();
    return backend ? *backend : host;
}

void setTextPromptBackend(TextPromptBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
