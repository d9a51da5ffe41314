#pragma once
// The host's file and folder dialogs, as the file selector asks for them: a request
// (mode, title, type filters, starting folder) goes to the dialog backend, which answers
// the chosen native paths, or none when the user cancelled.
//
// A request may carry a client (the file selector): the dialog then asks it which items
// its entry list shows and reports what the user does while it runs (the event kinds
// below), and the client has the last word on the answer while the dialog's custom area
// still exists. The parent window and the view for the custom area travel as opaque
// objects; only the interactive backend knows what they are.
//
// Backends: ScriptedDialogs, the headless one that tests drive (it answers what it was
// told, in order, plays the events scripted before each answer and keeps every request);
// the toolkit's own dialog, which the program installs on a display; and the host's
// fallback, which answers every request with a cancel.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace lumetra {
class CmObject;
} // namespace lumetra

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

struct DialogArea {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// What the user does while a dialog runs, as the dialog reports it.
enum class DialogEventKind : int32_t {
    customise = 0,   // the custom area is proposed (area in, and out as the client needs it)
    start = 1,       // the dialog is about to take input
    adjustArea = 2,  // the custom area moved or changed its size
    newLocation = 3, // the dialog shows another folder (path)
    selectEntry = 4, // the user selected an entry of the list (path, folder)
    popupChoice = 5, // the user picked an entry of the type pop-up (choice)
    cancel = 6,      // the user cancelled
};

struct DialogEvent {
    DialogEventKind kind = DialogEventKind::start;
    std::string path; // native text
    bool folder = false;
    int32_t choice = -1;
    DialogArea area;
};

struct DialogAnswer;

// The running dialog, as its client sees it.
class DialogSession {
public:
    virtual ~DialogSession() = default;
    // The message "FileSelector" with "Type" = type and, when given, the object under
    // the attribute name goes to the custom area's window; its answer (1 taken, 0 not),
    // -1 when there is no custom area. The text says what the object is (a native path,
    // a type's description) for a backend that records rather than sends.
    virtual int32_t notify(const char* type, const char* attribute, CmObject* object, const std::string& text) = 0;
    // Shows an entry of the type pop-up as chosen, without a popupChoice event.
    virtual void selectPopupEntry(int32_t entry) = 0;
};

// The one who asked for a dialog and follows it.
class DialogClient {
public:
    virtual ~DialogClient() = default;
    // Whether the entry list shows an item (a native path).
    virtual bool showItem(const std::string& path, bool folder) = 0;
    virtual void handleEvent(DialogSession& session, DialogEvent& event) = 0;
    // The dialog was confirmed with the answer's paths, or cancelled (none); the client
    // may drop paths, and the answer it leaves is the dialog's.
    virtual void finish(DialogSession& session, DialogAnswer& answer, bool confirmed) = 0;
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
    // The type pop-up's entries (none: no pop-up; without a client, two or more filters
    // give one entry each), the one shown first, and 1 when entry 0 stands for every
    // type of the list ("All Readable Documents").
    std::vector<std::string> popup;
    int32_t popupEntry = 0;
    int32_t popupShift = 0;
    bool hideExtension = false; // the save dialog shows the proposed name without its extension
    // Opaque: a window the dialog is a sheet of (the backend decides whether it can be),
    // the view the custom area shows; neither is owned by the request.
    CmObject* parentWindow = nullptr;
    CmObject* addedView = nullptr;
    DialogClient* client = nullptr;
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
    // The next dialog chooses these paths (and, in a save dialog, this filter: with a
    // client it is played as the pop-up choice of that type).
    void choose(std::vector<std::string> paths, int32_t filterIndex = -1);
    // The next dialog is cancelled (with a client: a cancel event first).
    void cancel();
    // Events the next dialog plays to its client before it answers, in order.
    void showFolder(std::string folder);
    void selectEntry(std::string path, bool folder = false);
    void pickPopupEntry(int32_t entry);
    // Answers the next scripted answer; a dialog nobody scripted is cancelled. With a
    // client the dialog reports customise and start, the scripted events, then finishes.
    DialogAnswer run(const DialogRequest& request) override;

    // A kept request's client, parent and view are valid only while their owners live.
    const std::vector<DialogRequest>& requests() const { return requests_; }
    size_t pending() const { return answers_.size(); }
    // The pop-up entry each client selected at the start, per request (-1: none).
    const std::vector<int32_t>& startEntries() const { return startEntries_; }
    // What the clients told their custom areas, in order (type, attribute, text).
    struct Notification {
        std::string type, attribute, text;
    };
    const std::vector<Notification>& notifications() const { return notifications_; }

private:
    struct Script {
        std::vector<DialogEvent> events;
        DialogAnswer answer;
        bool cancelled = false;
    };
    Script& next();
    std::deque<Script> answers_;
    bool open_ = false; // the back script still takes events
    std::vector<DialogRequest> requests_;
    std::vector<int32_t> startEntries_;
    std::vector<Notification> notifications_;
};

// The backend in use: the host's unless another was set (null restores the host's).
DialogBackend& backend();
void setBackend(DialogBackend* backend);

} // namespace lumetra::dialogs
