#pragma once
// The tool bar's tool choice: a tool group is a radio group of tool buttons of which one
// is pressed; pressing one sends "Set Tool" with its tool to the window (and so to the
// editor). An option button offers options of its tool in a pop-up menu when clicked
// again, a multi button holds several tools and shows one. The tool popup is a floating
// window with a button for every tool of a group.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/USwitch.h"
#include "ui/windows/UPopupWindow.h"

namespace lumetra {

class GTool;
class UBitmap;

class GToolButton : public UIconSwitch {
    LUMETRA_DECLARE_CLASS(GToolButton, UIconSwitch)
public:
    static constexpr int16_t kStyleBits = 0x202;

    GToolButton() = default;
    // Takes over the caller's reference on the tool.
    GToolButton(const URect& frame, UBitmap* face, GTool* tool, int16_t style);
    ~GToolButton() override;

    GTool* getTool() const { return tool_; }

    using UIconSwitch::update;
    void update(CmObject* sender, int32_t hint) override;
    void onAttached(UView* parent) override;
    // Without a face bitmap: the scheme's bevel, sunk (and in the selection colour where
    // the bevel leaves its inside) while the button is on, with the tool's icon or else
    // its name.
    void draw(const URect& area) override;

protected:
    // "Set Tool" with the tool to the window.
    void sendSetTool();
    // Minimum, then maximum: the change is announced even for a pressed button.
    void pressAnew();
    // The tool the button shows (the list owns it in a multi button).
    void showTool(GTool* tool) { tool_ = tool; }
    bool ownsTool_ = true;

private:
    GTool* tool_ = nullptr;
};

struct GToolOption {
    CmStr name;
    int32_t tag = 0;
    UBitmap* icon = nullptr; // retained; null: the tool's own icon
};

class GOptionToolButton : public GToolButton {
    LUMETRA_DECLARE_CLASS(GOptionToolButton, GToolButton)
public:
    GOptionToolButton() = default;
    GOptionToolButton(const URect& frame, UBitmap* face, GTool* tool);
    ~GOptionToolButton() override;

    void addOption(const char* name, int32_t tag, UBitmap* icon = nullptr);
    int32_t countOptions() const { return int32_t(options_.size()); }
    const GToolOption* getOption(int32_t index) const;
    int32_t getCurrentOption() const { return current_; }
    // Configures the viewers' clones and the button's own tool with the option's tag.
    void selectOption(int32_t index, bool notify);

    bool onMouseDown(const UPoint& where) override;

private:
    void showIcon(UBitmap* icon);
    std::vector<GToolOption> options_;
    int32_t current_ = 0;
};

class GMultiToolButton : public GToolButton {
    LUMETRA_DECLARE_CLASS(GMultiToolButton, GToolButton)
public:
    GMultiToolButton() = default;
    // The tool is the first of the list.
    GMultiToolButton(const URect& frame, UBitmap* face, GTool* tool);
    ~GMultiToolButton() override;

    // Takes over the caller's reference.
    void addTool(GTool* tool);
    int32_t countTools() const { return int32_t(tools_.size()); }
    GTool* getToolAt(int32_t index) const;
    int32_t getCurrentIndex() const { return current_; }
    void setCurrentTool(GTool* tool);
    bool selectToolByClass(const char* className);
    void selectToolAt(int32_t index);

    bool onMouseDown(const UPoint& where) override;

private:
    std::vector<GTool*> tools_;
    int32_t current_ = 0;
};

class GToolGroup : public URadioGroup {
    LUMETRA_DECLARE_CLASS(GToolGroup, URadioGroup)
public:
    static constexpr int32_t kDefaultButtonSize = 30;

    GToolGroup() = default;
    explicit GToolGroup(int32_t x) : URadioGroup(URect(x, 0, x, 0)) {}
    // Cancels the messages posted to it that wait.
    ~GToolGroup() override;

    // Each takes over the caller's reference on the tool.
    bool addToolButton(GTool* tool);
    GOptionToolButton* addOptionToolButton(GTool* tool);
    GMultiToolButton* addMultiToolButton(GTool* tool);

    UControl* getControl(int32_t index) const;
    GTool* getTool(int32_t index) const;
    int32_t countToolButtons() const;
    // The n-th tool button (counting tool buttons only), null outside.
    GToolButton* getToolButton(int32_t index) const;
    int32_t getSelectedIndex() const;
    bool selectToolAt(int32_t index);
    bool selectTool(const char* className);
    bool hasTool(const char* className) const;
    void getState(int32_t& button, int32_t& option) const;
    void setState(int32_t button, int32_t option);

    bool handleMessage(FMessage* message) override;
    void onAttached(UView* parent) override;

private:
    URect nextButtonRect(const char* faceName, UBitmap*& face) const;
    void place(GToolButton* button);
};

class GToolPopup : public UPopupWindow {
    LUMETRA_DECLARE_CLASS(GToolPopup, UPopupWindow)
public:
    static constexpr uint32_t kPopupFlags = 128;
    static constexpr int32_t kMinimumPerRow = 4;

    // Shown at once under the mouse with a button for every tool of the group; empty
    // without a group or without the face bitmap.
    explicit GToolPopup(GToolGroup* group = nullptr);
    // Cancels what it posted and has not been delivered.
    ~GToolPopup() override;

    GToolGroup* getGroup() const { return group_; }
    bool handleMessage(FMessage* message) override;
    bool onMouseUp(const UPoint& where) override;

private:
    GToolGroup* group_;
};

} // namespace lumetra
