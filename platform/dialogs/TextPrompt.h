#pragma once
// A text prompt as a service: a request (title, the field's label, the text offered, and
// whether the text is hidden as typed) goes to the prompt backend, which runs it modally
// and answers whether the user confirmed, with the text typed.
//
// Backends: ScriptedTextPrompts, the headless one that tests drive (it answers what it was
// told, in order, keeps every request, and cancels what nobody scripted); and the host's
// default without a window, which cancels every prompt, the safe answer.

#include <deque>
#include <string>
#include <vector>

namespace lumetra::dialogs {

struct TextPromptRequest {
    std::string title;       // application encoding
    std::string label;       // the text field's name
    std::string defaultText; // offered in the field
    bool hidden = false;     // a password field
};

struct TextPromptAnswer {
    bool confirmed = false; // OK was chosen
    std::string text;       // what the field held; meaningful only when confirmed
    friend bool operator==(const TextPromptAnswer&, const TextPromptAnswer&) = default;
};

class TextPromptBackend {
public:
    virtual ~TextPromptBackend() = default;
    virtual TextPromptAnswer run(const TextPromptRequest& request) = 0;
};

class ScriptedTextPrompts : public TextPromptBackend {
public:
    // The next prompt is confirmed with this text.
    void type(std::string text);
    // The next prompt is confirmed with the text it offered.
    void accept();
    // The next prompt is cancelled.
    void cancel();

    // The next scripted answer; a prompt nobody scripted is cancelled.
    TextPromptAnswer run(const TextPromptRequest& request) override;

    // Every request in order; a hidden request is kept without its offered text.
    const std::vector<TextPromptRequest>& requests() const { return requests_; }
    // How many prompts found no script.
    int32_t unscriptedCount() const { return unscripted_; }
    size_t pending() const { return script_.size(); }

private:
    struct Step {
        enum Kind { typed, accepted, cancelled } kind = cancelled;
        std::string text;
    };
    std::deque<Step> script_;
    std::vector<TextPromptRequest> requests_;
    int32_t unscripted_ = 0;
};

// The backend in use: the host's unless another was set (null restores the host's).
TextPromptBackend& textPromptBackend();
void setTextPromptBackend(TextPromptBackend* backend);

} // namespace lumetra::dialogs
