#pragma once
// The desktop: the windows of the program in five planes, front to back within each
// (0 pop-up windows, 1 modal and progress dialogs, 2 floating panels, 3 full-screen
// windows, 4 document windows and non-modal dialogs). It holds the windows without
// counting them; a window leaves its plane when it closes or goes away.
//
// This holds what the event loop asks of the desktop: the windows of a plane, the modal
// dialog and the front windows, the window of a server window or under a point, and the
// closing of every window when the program quits.

#include <cstdint>
#include <vector>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UWindow;

class UDesktop : public CmObject {
    LUMETRA_DECLARE_CLASS(UDesktop, CmObject)
public:
    enum Plane : int32_t {
        kPopUpPlane = 0,
        kModalPlane = 1,
        kFloatingPlane = 2,
        kFullScreenPlane = 3,
        kDocumentPlane = 4,
        kPlaneCount = 5,
    };

    UDesktop();
    ~UDesktop() override;
    UDesktop(const UDesktop&) = delete;
    UDesktop& operator=(const UDesktop&) = delete;

    // The process-wide desktop (the controller makes it); null when none.
    static UDesktop* getDesktop();
    static void setDesktop(UDesktop* desktop);

    // Puts the window at the front of its plane (taking it out of any other first).
    void addWindow(UWindow* window, int32_t plane);
    void removeWindow(UWindow* window);
    bool containsWindow(const UWindow* window) const;
    // The plane of the window, -1 when it is in none.
    int32_t getPlane(const UWindow* window) const;
    // Front to back.
    const std::vector<UWindow*>& getWindows(int32_t plane) const;
    void bringToFront(UWindow* window);

    UWindow* getModalDialog() const;
    UWindow* getFrontDocumentWindow() const;
    UWindow* getFrontFullScreenWindow() const;
    // The window whose server window this is; null when the desktop knows none.
    UWindow* findWindowByRef(const void* native) const;
    // The front window whose frame (global) holds the point, planes searched front to back.
    UWindow* findWindowAt(const UPoint& where) const;

    // Asks every window, front to back and plane by plane, to close; stops at the first
    // that refuses and answers false then.
    bool closeAllWindows();
    // The run loop starts.
    void onRunLoopStart() { runLoopStarted_ = true; }
    bool hasRunLoopStarted() const { return runLoopStarted_; }

private:
    std::vector<UWindow*> planes_[kPlaneCount];
    bool runLoopStarted_ = false;
};

} // namespace lumetra
