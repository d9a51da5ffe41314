#include "project/cli/CliAlerts.h"

#include <cstdio>

namespace lumetra::cli {

dialogs::AlertAnswer CliAlerts::run(const dialogs::AlertRequest& request)
{
    messages_.push_back(request.message);
    std::fputs(request.message.c_str(), stderr);
    if (request.message.empty() || request.message.back() != '\n')
        std::fputc('\n', stderr);
    dialogs::AlertAnswer answer = dialogs::safeAlertAnswer(request);
    bool chosen = false;
    if (!pressed_.empty()) {
        for (size_t i = 0; i < request.buttons.size(); ++i) {
            if (request.buttons[i] == pressed_) {
                answer.button = int32_t(i + 1);
                pressed_.clear();
                chosen = true;
                break;
            }
        }
    }
    if (!chosen && answer_ >= 1 && size_t(answer_) <= request.buttons.size())
        answer.button = answer_;
    if (request.buttons.size() > 1 && answer.button >= 1 && size_t(answer.button) <= request.buttons.size())
        std::fprintf(stderr, "(answered: %s)\n", request.buttons[size_t(answer.button - 1)].c_str());
    std::fflush(stderr);
    return answer;
}

bool CliAlerts::showed(const std::string& text) const
{
    for (const std::string& message : messages_)
        if (message.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace lumetra::cli
