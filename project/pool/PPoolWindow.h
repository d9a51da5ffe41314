#pragma once
// PPoolWindow: the document window of one pool (a project's or a library's). Its edit
// controller's only unit is the pool controller, which builds the content and answers the
// commands; the window adds its frame and style, the settings of its size and place, the
// pool's key commands and the retitling when the pool's document changes.

#include "ui/windows/UDocWindow.h"

#include <cstdint>

namespace lumetra {

class CmContainer;
class GEditController;
class PPool;
class PPoolController;
class UMenu;
class UMenuBar;

class PPoolWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(PPoolWindow, UDocWindow)
public:
    static constexpr int32_t kLeft = 70, kTop = 40, kRight = 925, kBottom = 440;
    static constexpr uint32_t kStyle = 0x438FF;
    static constexpr const char* kSection = "PoolWindow";
    static constexpr int32_t kSectionVersion = 0;
    static constexpr int32_t kKeyCommandCount = 17;

    // The class factory's window: no pool, no content.
    PPoolWindow() = default;
    // A complete window for the pool, not shown yet.
    explicit PPoolWindow(PPool* pool);
    PPoolWindow(const PPoolWindow&) = delete;
    PPoolWindow& operator=(const PPoolWindow&) = delete;
    ~PPoolWindow() override;
    // A window is not copied: a copy would share its original's server window.
    CmObject* clone() const override { return nullptr; }

    // The start-up hook "PPoolWindow": the pool's key commands and the defaults of "Size"
    // (855, 400) and "Location" (70, 40) in "PoolWindow" where they are missing. True.
    static bool initWindowDefaults();
    // The pool controller of a window whose owner is an edit controller with one; none.
    static PPoolController* getPoolController(UWindow* window);
    static PPool* getPool(UWindow* window);
    // The window's name follows the controller's title.
    static void updateTitle(UWindow* window);
    // A secondary click shows the context menu assembled from the application's menus;
    // everything else is the window's.
    bool onMouseDown(const UPoint& where) override;
    // The context menu: the application's "Pool" menu whole, then from every other menu
    // the commands (outside "File", "Project", "Edit" and "Zoom") the window answers
    // positively. One reference for the caller; none without an edit controller owner or
    // an application menu bar.
    UMenu* buildContextMenu();
    // Copies the source's items into the target: all of them, or the commands the edit
    // controller offers (one kept: "Menu - Item"; several: a sub-menu titled like the
    // source), a separator first while the flag is set (which clears it).
    static void collectMenuItems(UMenu* target, UMenu* source, GEditController* controller, bool copyAll,
                                 bool* separatorFlag);

    // The window's own menu bar ("File" and "Edit"), for a library or a project pool.
    static UMenuBar* buildMenuBar(bool library);

    // In the window's first tree viewer: the entries whose data is an item of the list (the
    // same object, or an equal region clip) become the selection, with the folders above
    // them expanded. False when the window holds no tree viewer.
    static bool selectItems(UWindow* window, const CmContainer& items);

    // The pool window of the pool, made and shown (the pool's window maker).
    static UWindow* openFor(PPool* pool);
};

// The class, the start-up hook and the pool's window maker and retitling.
void registerPoolWindowClasses();

} // namespace lumetra
