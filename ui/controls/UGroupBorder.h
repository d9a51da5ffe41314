#pragma once
// What holds a group's content while it is shown: the border around a docked group, with
// a title band and its buttons, and the small window of a floating one.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

namespace lumetra {

class UGroup;
class UGroupView;

class UGroupBorder : public UView {
    LUMETRA_DECLARE_CLASS(UGroupBorder, UView)
public:
    static constexpr int32_t kCloseBox = 0x1;
    static constexpr int32_t kSecondButton = 0x2;
    static constexpr int32_t kBandMask = 0xF0;
    static constexpr int32_t kBandTop = 0x00;
    static constexpr int32_t kBandLeft = 0x10;
    static constexpr int32_t kBandBottom = 0x20;
    static constexpr int32_t kBandRight = 0x40;
    static constexpr int32_t kButtonsFromStart = 0x100;
    // Docked groups: close box and second button on a top band, from the right.
    static constexpr int32_t kDockedStyle = kCloseBox | kSecondButton;
    static constexpr int32_t kInset = 10;
    static constexpr int32_t kBand = 22;
    static constexpr int32_t kStrip = 12;
    static constexpr int32_t kButtonSize = 12;
    static constexpr int32_t kButtonStep = 22;
    static constexpr int32_t kCloseTag = 1;
    static constexpr int32_t kSecondTag = 2;

    UGroupBorder() = default;
    // Takes over the caller's reference to the content, which it frames inside itself.
    UGroupBorder(UView* content, int32_t style);
    ~UGroupBorder() override;

    int32_t getStyle() const { return style_; }
    UView* getContent() const { return content_; }
    // The buttons' rectangles in the border's coordinates at its present size (empty
    // when the style has no such button).
    URect getButtonRect(int32_t tag) const;
    // Where the content and the title band's button strip lie for a border of this size.
    static void computeLayout(int32_t style, int32_t width, int32_t height, URect& inner, URect& strip);
    static URect buttonRect(int32_t style, const URect& strip, int32_t position);

    // The close box posts "HideGroup" to the group view; the second button does nothing.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    void draw(const URect& area) override;
    bool onMouseMove(const UPoint& where) override;
    bool onMouseEnter(const UPoint& where) override;

private:
    int32_t style_ = 0;
    UView* content_ = nullptr; // a child
};

// The window of a floating group. Its destruction, however it closes, hides the group and
// keeps the window's frame for the next time.
class UFloatingGroup : public UPanel {
    LUMETRA_DECLARE_CLASS(UFloatingGroup, UPanel)
public:
    static constexpr uint32_t kStyle = 0xD3;
    static constexpr uint32_t kFixedStyle = 0xD2;

    UFloatingGroup() = default;
    // At the global point, the group's size, with its title.
    UFloatingGroup(const UPoint& where, uint32_t style, UGroup* group, UGroupView* view);
    ~UFloatingGroup() override;

    UGroup* getGroup() const { return group_; }
    UGroupView* getGroupView() const { return view_; }
    // The group leaves the window (it docked elsewhere while the close was pending).
    void forgetGroup() { group_ = nullptr; }

    bool handleMessage(FMessage*) override { return false; }
    // Drags the window's content to a group view or across the desktop.
    bool onMouseDown(const UPoint& where) override;

private:
    UGroup* group_ = nullptr;    // not owned
    UGroupView* view_ = nullptr; // not owned
};

} // namespace lumetra
