#pragma once
// The windows browser: the application's windows as a tree (the desktop, the windows
// attached to it and, under each, the windows attached to that one), with commands that
// activate, minimize, restore or close the chosen windows or all of them. One panel serves
// a document window that stays open and a modal dialog.

#include <cstdint>

#include "framework/trees/GTreeInformer.h"
#include "ui/controls/UDialog.h"
#include "ui/windows/UDocWindow.h"

#include <vector>

namespace lumetra {

class GTreeView;
class UStringListValue;
class UWindow;

class GWindowsInformer : public GTreeInformer {
    LUMETRA_DECLARE_CLASS(GWindowsInformer, GTreeInformer)
public:
    // A tree rooted at the desktop, expanded; follows the desktop's changes.
    GWindowsInformer();
    ~GWindowsInformer() override;

    bool getTitle(CmObject* object, CmStr& title) override;
    int32_t getIcon(CmObject* object, bool shownOpen, CmObject*& icon) override;
    bool hasChildren(CmObject* object) override;
    bool getChildren(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    // A double click fronts the window.
    bool onCellClick(GTreeEntry* entry, const URect& cell, int32_t column, UView* viewer, int32_t clickKind) override;
    // A desktop notice: the views' selections go, the windows are fetched again.
    using GTreeInformer::update;
    void update(CmObject* sender, int32_t hint) override;
};

class GWindowsBrowserView : public UView {
    LUMETRA_DECLARE_CLASS(GWindowsBrowserView, UView)
public:
    // Button tags.
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kMinimizeTag = 1000;
    static constexpr int32_t kRestoreTag = 1001;
    static constexpr int32_t kCloseTag = 1002;
    static constexpr int32_t kActivateTag = 1004;
    // Modes.
    static constexpr int32_t kModeSelected = 0;
    static constexpr int32_t kModeCascaded = 1;
    static constexpr int32_t kModeAll = 2;

    GWindowsBrowserView() : GWindowsBrowserView(URect(0, 0, 350, 350)) {}
    explicit GWindowsBrowserView(const URect& frame);
    ~GWindowsBrowserView() override;

    GWindowsInformer* getInformer() const { return informer_; }
    GTreeView* getTreeView() const { return treeView_; }
    UStringListValue* getModeValue() const { return mode_; }
    int32_t getMode() const;
    void setMode(int32_t mode);
    // The button of a tag, or null.
    UView* findButton(int32_t tag) const;

    // The windows a command acts on: every listed one for "All", else the selected ones.
    void collectWindows(std::vector<UWindow*>& out, bool all);
    // Runs the command of a tag as its button does.
    void perform(int32_t tag);

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    // The layout's measures: spacing, button height, button width.
    static void measures(const UView* view, int32_t& m, int32_t& bh, int32_t& bw);

private:
    GWindowsInformer* informer_ = nullptr;
    GTreeView* treeView_ = nullptr;
    UStringListValue* mode_ = nullptr; // held by the mode control
};

class GWindowsBrowserWindow : public UDocWindow {
    LUMETRA_DECLARE_CLASS(GWindowsBrowserWindow, UDocWindow)
public:
    static constexpr uint32_t kStyle = 0x420F3;

    // Placed from the "GWindowsBrowser" settings, then shown.
    GWindowsBrowserWindow();
    // Stores its place and size.
    ~GWindowsBrowserWindow() override;

    GWindowsBrowserView* getPanel() const { return panel_; }
    // The open browser window, or null.
    static GWindowsBrowserWindow* getOpen();
    // Fronts the open one or makes one.
    static void showBrowser();

    using UDocWindow::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    GWindowsBrowserView* panel_ = nullptr;
};

class GWindowsBrowserDialog : public UModalDialog {
    LUMETRA_DECLARE_CLASS(GWindowsBrowserDialog, UModalDialog)
public:
    GWindowsBrowserDialog();

    GWindowsBrowserView* getPanel() const { return panel_; }
    // Runs the dialog modally and releases it.
    static void runBrowser();

    using UModalDialog::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    GWindowsBrowserView* panel_ = nullptr;
};

// The settings section and its start-up defaults.
constexpr const char* kWindowsBrowserSection = "GWindowsBrowser";
bool windowsBrowserStartupHook();

// The classes, and the window menu's "Windows..." hooks.
void registerWindowsBrowserClasses();

} // namespace lumetra
