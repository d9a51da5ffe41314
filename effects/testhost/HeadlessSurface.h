#pragma once
// A host surface for editor tests: an RGBA32 pixel buffer, a virtual millisecond clock that
// pump advances, scripted mouse states and pop-up answers, and records of what the editor asked.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "include/zov2/zov2.h"

namespace lumetra {

class HeadlessSurface {
public:
    struct InputState {
        int32_t h = 0;
        int32_t v = 0;
        int32_t buttons = 0;
        int32_t modifiers = 0;
    };
    struct PopupAnswer {
        bool chosen = false;
        int32_t menuId = 0;
        int32_t item = 0;
    };

    HeadlessSurface(int32_t width, int32_t height);

    // What effEditOpen gets as its ptr.
    ZovEditorParent* parent() { return &editorParent; }
    ZovSurface* surface() { return &table; }

    // The state now, and states that each later pump moves to in turn.
    void setInput(const InputState& state) { current = state; }
    void queueInput(const InputState& state) { scripted.push_back(state); }
    void queuePopupAnswer(const PopupAnswer& answer) { popupAnswers.push_back(answer); }
    // Runs when dispatchUpdate finds the surface invalidated (e.g. the host sends effEditDraw).
    std::function<void()> onUpdate;
    // Delivers a drop to the editor's handler; answers what the handler answered (0 without one).
    int32_t drop(int32_t kind, const std::string& data, int32_t h, int32_t v);

    uint32_t nowMs() const { return clock; }
    void advance(uint32_t ms) { clock += ms; }
    uint32_t pixel(int32_t x, int32_t y) const;   // 0xRRGGBBAA

    int32_t width;
    int32_t height;
    std::vector<uint8_t> pixels;
    int32_t doubleClickMs = 500;
    int32_t cursor = kZovCursorArrow;
    int32_t flushCount = 0;
    int32_t updateCount = 0;
    std::vector<int32_t> pumpCalls;                 // the ms of each pump
    std::vector<ERect> invalidated;                 // pending until dispatchUpdate
    std::vector<std::vector<std::string>> popups;   // the root items of each pop-up shown
    // Each pop-up in full: where it was asked for and every menu of its tree, root first.
    struct PopupItem {
        std::string text;
        int32_t flags = 0;
        int32_t commandKey = 0;
        int32_t glyph = 0;
        int32_t modifiers = 0;
        int32_t submenuId = 0;   // 0 without a submenu
    };
    struct PopupRecord {
        int32_t h = 0, v = 0, anchorItem = 0;
        std::vector<std::pair<int32_t, std::vector<PopupItem>>> menus;   // (menu id, items)
    };
    std::vector<PopupRecord> popupRecords;

private:
    static HeadlessSurface* self(ZovSurface* s) { return static_cast<HeadlessSurface*>(s->host); }

    ZovSurface table{};
    ZovEditorParent editorParent{};
    InputState current;
    std::deque<InputState> scripted;
    std::deque<PopupAnswer> popupAnswers;
    ZovDropProc dropHandler = nullptr;
    void* dropUser = nullptr;
    uint32_t clock = 0;
};

}
