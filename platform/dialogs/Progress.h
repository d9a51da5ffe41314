#pragma once
// Progress displays as a service: a long operation on the main thread begins a progress
// display, feeds it texts and fractions, polls whether the user aborted, and ends it.
// A multi-step display has a second line and bar for the current step.
//
// Backends: ScriptedProgress, the headless one that tests drive (it keeps every session
// with its updates and raises an abort after a scripted number of updates); the window
// server's, which shows a progress window; and the host's default without a window,
// which shows nothing and never aborts.
//
// Displays nest: a begin while one is up starts an inner one, and end closes the
// innermost.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::dialogs {

struct ProgressRequest {
    std::string title;          // application encoding; empty for "Progress"
    bool abortable = false;     // offers "Abort"
    bool timeEstimate = false;  // shows the remaining time
    bool multiStep = false;     // has the step line and bar
};

class ProgressBackend {
public:
    virtual ~ProgressBackend() = default;
    virtual void begin(const ProgressRequest& request) = 0;
    // The main line.
    virtual void setText(std::string_view text) = 0;
    // The main bar: 0..1 (clamped); a negative fraction shows an empty bar.
    virtual void setFraction(double fraction) = 0;
    // The step line and bar of a multi-step display (a single display ignores them).
    virtual void setStepText(std::string_view text) = 0;
    virtual void setStepFraction(double fraction) = 0;
    // Whether the user aborted the innermost display (only an abortable one aborts).
    virtual bool aborted() const = 0;
    virtual void end() = 0;
};

// One display as the scripted backend saw it.
struct ProgressRecord {
    ProgressRequest request;
    std::vector<std::string> texts;
    std::vector<double> fractions; // as given, before clamping
    std::vector<std::string> stepTexts;
    std::vector<double> stepFractions;
    int32_t updates = 0;  // fraction and step-fraction updates
    bool aborted = false;
    bool ended = false;
};

class ScriptedProgress : public ProgressBackend {
public:
    // The next display that begins is aborted by the user once it has had `updates`
    // progress updates (fractions of either bar); 0 aborts it at once. Displays that
    // are not abortable cannot be aborted; the abort then waits for the next one that is.
    void abortAfter(int32_t updates);

    void begin(const ProgressRequest& request) override;
    void setText(std::string_view text) override;
    void setFraction(double fraction) override;
    void setStepText(std::string_view text) override;
    void setStepFraction(double fraction) override;
    bool aborted() const override;
    void end() override;

    const std::vector<ProgressRecord>& records() const { return records_; }
    // Displays begun and not yet ended.
    size_t open() const { return stack_.size(); }
    void clear();

private:
    ProgressRecord* current();
    void countUpdate();

    std::vector<ProgressRecord> records_;
    std::vector<size_t> stack_;            // indices into records_, innermost last
    std::optional<int32_t> abortAfter_;    // waiting for the next abortable display
    std::optional<size_t> abortTarget_;    // the display the abort applies to
    int32_t abortAt_ = 0;
};

// The backend in use: the host's unless another was set (null restores the host's).
ProgressBackend& progressBackend();
void setProgressBackend(ProgressBackend* backend);

} // namespace lumetra::dialogs
