/*
 * Shows a project's tracks as a column of labels in a resizable window, and keeps a process-wide
 * list of these windows so that find() can get from a document to its window. The constructor
 * joins the list and fills the window through refresh(), which builds its labels from
 * trackLines(). Both close() and the destructor leave the list, so a closed window is no longer
 * found even while its object still exists.
 */
#include "project/app/PArrangeWindow.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "framework/GAction.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/FPath.h"
#include "project/document/PAddTracks.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UDecor.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int32_t kMargin = 8;

std::vector<PArrangeWindow*>& openWindows()
{
    // Allocated once and never deleted, so a window destroyed late in the program's exit can still
    // take itself off the list. The list does not own the windows.
    static auto* windows = new std::vector<PArrangeWindow*>;
    return *windows;
}

// The first match wins. The marker track is known by identity with the root's marker event, not by
// its class, and is tested before the device and folder cases, which it might also pass.
const char* trackKind(MRoot* root, MTrackEvent* track)
{
    if (track->isA("MAudioTrackEvent"))
        return "Audio";
    if (track->isA("MMidiTrackEvent"))
        return "MIDI";
    if (track->isA("MVideoTrackEvent"))
        return "Video";
    if (root->getMarkerEvent() == track)
        return "Marker";
    if (track->isA("MDeviceTrackEvent"))
        return "Group Channel";
    if (track->isFolder())
        return "Folder";
    return track->getClassName();
}

} // namespace

const URect PArrangeWindow::kFrame(60, 80, 700, 480);

PArrangeWindow::PArrangeWindow(PArrangement* document)
    : UDialog(kFrame, kStyleCloseBox | kStyleZoomBox | kStyleResizable, titleFor(document).c_str()), document_(document)
{
    setSettingsKey("PArrangeWindow");
    openWindows().push_back(this);
    refresh();
}

PArrangeWindow::~PArrangeWindow()
{
    auto& windows = openWindows();
    // After close() the window is already off the list; remove() then finds nothing and the erase
    // is empty.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

// The name comes from the first source present: the path's base name, the document's own name,
// then the root's. Without an application, a file with the base name Song gives "Lumetra Project -
// Song".
std::string PArrangeWindow::titleFor(PArrangement* document)
{
    const UApplication* application = UApplication::getApplication();
    std::string project;
    if (document && document->getPath()) {
        CmStr base;
        document->getPath()->getBaseName(base);
        project = base.text();
    } else if (document && !document->getName().isEmpty()) {
        project = document->getName().text();
    } else if (document && document->getRoot()) {
        project = document->getRoot()->getName();
    }
    return std::string(application ? application->getAppName() : "Lumetra") + " Project - " + project;
}

// Numbers follow the order of listTracks(), from 1: an unnamed folder in third place reads Track
// 3: Folder "". Without a document or root the result is empty, which refresh() shows as "No
// tracks".
std::vector<std::string> PArrangeWindow::trackLines(PArrangement* document)
{
    std::vector<std::string> lines;
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return lines;
    const std::vector<MTrackEvent*> tracks = PAddTracks::listTracks(root);
    for (size_t t = 0; t < tracks.size(); ++t) {
        const char* name = tracks[t]->getName();
        lines.push_back("Track " + std::to_string(t + 1) + ": " + trackKind(root, tracks[t]) + " \"" +
                        (name ? name : "") + "\"");
    }
    return lines;
}

void PArrangeWindow::refresh()
{
    std::vector<UView*> children;
    // The loop walks this separate vector, so removeChild() can change the window's own children
    // meanwhile.
    getChildren(children);
    for (UView* child : children)
        if (removeChild(child))
            child->release();
    const std::vector<std::string> lines = trackLines(document_);
    const int32_t width = getWidth() - 2 * kMargin;
    int32_t top = kMargin;
    addChild(new ULabel(URect(kMargin, top, kMargin + width, top + kRowHeight),
                        lines.empty() ? "No tracks" : "Tracks:", 0x01, 0));
    for (const std::string& line : lines) {
        // Each row starts where the last one ended: the heading spans 8 to 26, the first track 26
        // to 44.
        top += kRowHeight;
        addChild(new ULabel(URect(kMargin, top, kMargin + width, top + kRowHeight), line.c_str(), 0x01, 0));
    }
    invalidateAll();
}

PArrangeWindow* PArrangeWindow::find(PArrangement* document)
{
    for (PArrangeWindow* window : openWindows())
        if (window->document_ == document)
            return window;
    return nullptr;
}

void PArrangeWindow::close()
{
    // The document stays open (and in the application's list) until the program ends.
    auto& windows = openWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // The document is not retained, so the pointer is dropped here; a later refresh() would list
    // no tracks.
    document_ = nullptr;
    UDialog::close();
}

// A query overwrites the last action just as a perform does, and the message goes on to the base
// class either way, whose answer is returned. An action without category and name is kept as "/".
bool PArrangeWindow::handleMessage(FMessage* message)
{
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        CmObject* object = message->getObject("Action");
        if (object && object->isA("GAction")) {
            auto* action = static_cast<GAction*>(object);
            lastOffered_ = std::string(action->getCategory().text() ? action->getCategory().text() : "") + "/" +
                           (action->getName().text() ? action->getName().text() : "");
        }
    }
    return UDialog::handleMessage(message);
}

void registerArrangeWindowClass() { registerClass<PArrangeWindow>(UDialog::classRecord(), nullptr); }

} // namespace lumetra
