#pragma once
// The host's file and folder dialogs, as the file selector asks for them: a request
// (mode, title, type filters, starting folder) goes to the dialog backend, which answers
// the chosen native paths, or none when the user cancelled.
//
// Backends: ScriptedDialogs, the headless one that tests drive (it answers what it was
// told, in order, and keeps every request); and the host's own, which answers every
// request with a cancel until the window server brings interactive dialogs.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lumetra::dialogs {

enum class DialogMode : int32_t {
    openFile = 0,
    openFiles = 1,
    saveFile = 2,
    chooseFolder = 3,
    chooseOrCreateFolder = 4,
};

struct TypeFilter {
    std::string description;
    std::vector<std::string> extensions; // without the "."
};

struct DialogRequest {
    DialogMode mode = DialogMode::openFile;
    std::string title;
    std::vector<TypeFilter> filters;
    int32_t filterIndex = 0;
    std::string startFolder; // native text; empty for none
    std::string startName;   // the name a save dialog proposes
    int32_t option = 0;
    bool hasExtension = false;
    int32_t extensionValue = 0;
};

struct DialogAnswer {
    std::vector<std::string> paths; // native texts; empty when cancelled
    int32_t filterIndex = -1;       // the filter chosen in a save dialog; -1 when unchanged
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    // Runs the dialog modally.
    virtual DialogAnswer run(const DialogRequest& request) = 0;
};

class ScriptedDialogs : public DialogBackend {
public:
    // The next dialog chooses these paths (and, in a save dialog, this filter).
    void choose(std::vector<std::string> paths, int32_t filterIndex = -1);
    // The next dialog is cancelled.
    void cancel();
    // Answers the next scripted answer; a dialog nobody scripted is cancelled.
    DialogAnswer run(const DialogRequest& request) override;

    const std::vector<DialogRequest>& requests() const { return requests_; }
    size_t pending() const { return answers_.size(); }

private:
    std::deque<DialogAnswer> answers_;
    std::vector<DialogRequest> requests_;
};

// The backend in use: the host's unless another was set (null restores the host's).
DialogBackend& backend();
void setBackend(DialogBackend* backend);

} // namespace lumetra::dialogs
