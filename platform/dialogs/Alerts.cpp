#include "platform/dialogs/Alerts.h"

#include <atomic>
#include <cstdio>

namespace lumetra::dialogs {

namespace {

// Without a window there is nobody to ask: the message goes where a console user sees
// it, and nothing changes.
class ConsoleAlerts : public AlertBackend {
public:
    AlertAnswer run(const AlertRequest& request) override
    {
        std::fprintf(stderr, "%s: %s\n", request.kind == AlertKind::caution ? "caution" : "note",
                     request.message.c_str());
        return safeAlertAnswer(request);
    }
};

std::atomic<AlertBackend*> installed{nullptr};

int32_t buttonNamed(const AlertRequest& request, std::string_view text)
{
    for (size_t i = 0; i < request.buttons.size() && i < 3; ++i)
        if (request.buttons[i] == text)
            return int32_t(i + 1);
    return 0;
}

} // namespace

AlertAnswer safeAlertAnswer(const AlertRequest& request)
{
    for (std::string_view safe : {"Cancel", "No", "Keep"})
        if (int32_t b = buttonNamed(request, safe))
            return AlertAnswer{b, false};
    const size_t count = std::min<size_t>(request.buttons.size(), 3);
    if (count >= 2)
        return AlertAnswer{2, false};
    // A lone button only acknowledges; with no text given the alert still shows one.
    return AlertAnswer{1, false};
}

void ScriptedAlerts::answer(int32_t button, bool checked) { script_.push_back(Step{button, {}, checked}); }

void ScriptedAlerts::press(std::string_view buttonText, bool checked)
{
    script_.push_back(Step{0, std::string(buttonText), checked});
}

AlertAnswer ScriptedAlerts::run(const AlertRequest& request)
{
    AlertRecord record{request, safeAlertAnswer(request), false};
    if (!script_.empty()) {
        Step step = std::move(script_.front());
        script_.pop_front();
        // An alert with no button texts still shows the one default button.
        const int32_t count = request.buttons.empty() ? 1 : int32_t(std::min<size_t>(request.buttons.size(), 3));
        const int32_t button = step.text.empty() ? step.button : buttonNamed(request, step.text);
        const bool valid = step.text.empty() ? (button >= 0 && button <= count) : button != 0;
        if (valid) {
            record.answer = AlertAnswer{button, request.hasCheckBox() && step.checked};
            record.scripted = true;
        }
    }
    records_.push_back(record);
    return record.answer;
}

std::vector<AlertRecord> ScriptedAlerts::unscripted() const
{
    std::vector<AlertRecord> out;
    for (const AlertRecord& r : records_)
        if (!r.scripted)
            out.push_back(r);
    return out;
}

void ScriptedAlerts::clear()
{
    script_.clear();
    records_.clear();
}

AlertBackend& alertBackend()
{
    static ConsoleAlerts* host = new ConsoleAlerts; // never destroyed: alerts may come late at exit
    AlertBackend* set = installed.load();
    return set ? *set : *host;
}

void setAlertBackend(AlertBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
