#pragma once
// The alerts of a command-line run: every text goes to stderr as UTF-8, and an alert
// with several buttons is answered with the button the run was told to press (--answer,
// counted from 1), or the safe answer when there is no such button; the answer follows
// the text as "(answered: BUTTON)".

#include "platform/dialogs/Alerts.h"

#include <string>
#include <vector>

namespace lumetra::cli {

// An application text (the program's 8-bit encoding) as the UTF-8 the run prints. A text
// that is UTF-8 already because the encoding could not hold it (as file names keep) stays
// as it is; a byte the encoding does not define becomes U+FFFD.
std::string outputText(const std::string& text);

class CliAlerts : public dialogs::AlertBackend {
public:
    // 0: the safe answer to every alert.
    explicit CliAlerts(int32_t answer) : answer_(answer) {}

    dialogs::AlertAnswer run(const dialogs::AlertRequest& request) override;

    // The next alert with a button of this text is answered with it instead (a question
    // whose answer an option of the command gives).
    void pressNext(std::string buttonText) { pressed_ = std::move(buttonText); }

    // The texts shown so far, in order.
    const std::vector<std::string>& messages() const { return messages_; }
    bool showed(const std::string& text) const;

private:
    int32_t answer_;
    std::string pressed_;
    std::vector<std::string> messages_;
};

} // namespace lumetra::cli
