#pragma once
// The area a plug-in's own editor draws into, with the host's header strip below it. The
// plug-in gets a surface of the host's: a pixel buffer of the area's size, its input read
// from the window, every call into the plug-in guarded.

#include <cstdint>

#include "include/zov2/zov2.h"
#include "ui/windows/UView.h"
#include "zovhost/plugins/ZovHostSurface.h"

namespace lumetra {

class ANEffect;
class FMessage;
class UBitmap;
class ZOVFXHeaderView;

class ZOVFXEditorView : public UView {
    LUMETRA_DECLARE_CLASS(ZOVFXEditorView, UView)
public:
    // Options word.
    static constexpr int32_t kKeepSize = 1;
    static constexpr int32_t kCompactHeader = 2;
    static constexpr int32_t kNoHeader = 4;
    // The largest side a plug-in's editor gets.
    static constexpr int32_t kMaxSide = ZovHostSurface::kMaxSide;
    // The opcodes of the editor calls.
    static constexpr int32_t kWheelIndex = 0x62724341; // 'brCA'
    static constexpr int32_t kWheelValue = 0x57686565; // 'Whee'
    static constexpr uint32_t kIdleMessage = 1000;
    static constexpr const char* kKeysSection = "ZOVFXEditorView";
    static constexpr const char* kKeysKey = "Plugins Receive Keys";

    ZOVFXEditorView();
    ZOVFXEditorView(const char* name, ANEffect* effect, int32_t options);
    ~ZOVFXEditorView() override;

    // Files dragged onto the plug-in's area go to its drop handler, as '\n'-separated paths.
    bool onDragEnter(const UPoint& where, UDragPack* drag) override;
    bool onDragOver(const UPoint& where, UDragPack* drag) override;
    bool onDrop(const UPoint& where, UDragPack* drag) override;

    // The program's modifier bits (shift 1, option 2, command 4, control 8) as a plug-in
    // reads them (shift 1, option 2, control 4, command 8).
    static int32_t pluginModifiers(uint8_t modifiers);
    // The same as the editor surface reports them (kZovMod bits: shift, command, option,
    // control).
    static int32_t surfaceModifiers(uint32_t modifiers);
    // The rectangle of opcode 13 as a size: a side of 0 or less keeps the current one, a
    // side above 4000 becomes 4000.
    static void boundSize(const ERect* rect, int32_t& width, int32_t& height);
    // Whether the plug-in editors get keys (on unless the preference is off).
    static bool pluginsReceiveKeys();
    static void setPluginsReceiveKeys(bool on);
    // The start-up hook "ZOVFXEditorView": the key preference's check box on the "Editing"
    // page, over the same flag and settings entry.
    static bool registerPreference();

    bool getEditorSize(int32_t& width, int32_t& height);
    bool isOpened() const { return opened_; }
    int32_t getHeaderHeight() const { return headerHeight_; }
    ZOVFXHeaderView* getHeader() const { return header_; }
    ANEffect* getEffect() const { return effect_; }
    ZovHostSurface& getSurface() { return surface_; }
    // Opens the plug-in's editor; false when it has no record or no size.
    bool openEditor();
    void closeEditor();

    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    void draw(const URect& update) override;
    bool onMouseDown(const UPoint& where) override;
    bool onKeyDown(const UKeyCode& key) override;
    bool onKeyUp(const UKeyCode& key) override;
    bool handleMessage(FMessage* message) override;
    bool activate(bool active) override;
    // The plug-in resized its area: the view and its window follow, unless the program is
    // setting the window's size itself (then the request is its echo and passed over).
    // False for a side outside 1...4000.
    bool onWindowBoundsChanged(int32_t width, int32_t height);
    static bool isSettingSize();

private:
    // The plug-in's pixels of a local area onto the window.
    void showPixels(const URect& area);
    // A guarded call into the plug-in; false when it raised an exception.
    bool call(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt, intptr_t* result = nullptr);
    // The module's resources current around a call (when the manager exists).
    void enterScope();
    void exitScope();

    ANEffect* effect_ = nullptr;
    ZOVFXHeaderView* header_ = nullptr;
    int32_t options_ = 0;
    int32_t headerHeight_ = 0;
    int32_t editorWidth_ = 0;
    int32_t editorHeight_ = 0;
    bool opened_ = false;
    bool firstDraw_ = true;
    bool idling_ = false;
    bool attached_ = false;
    // The window's side of the surface: a pass of the event loop, the toolkit's pop-up menus.
    class SurfaceHost : public ZovHostSurface::Host {
    public:
        explicit SurfaceHost(ZOVFXEditorView* view) : view_(view) {}
        void pump() override;
        bool popupMenu(const ZovMenu& root, int32_t h, int32_t v, int32_t anchorItem, int32_t& menuId,
                       int32_t& item) override;

    private:
        ZOVFXEditorView* view_;
    };

    SurfaceHost surfaceHost_{this};
    ZovHostSurface surface_;
    UBitmap* shown_ = nullptr; // the surface's pixels as the window draws them
};

// The class registrations of the editor views.
void registerZOVFXEditorView();
void registerZOVFXHeaderView();

} // namespace lumetra
