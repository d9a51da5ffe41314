#pragma once
// The "Plug-in Information" window: a dialog holding the plug-in table, opened
// from the studio's panels. PPluginManagerView is its content,
// PPluginManagerEditor the window.

#include <cstdint>

#include "ui/controls/UDialog.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PPanelMaker;
class PZOVPluginView;

class PPluginManagerView : public UView {
    LUMETRA_DECLARE_CLASS(PPluginManagerView, UView)
public:
    static constexpr int32_t kSide = 400;

    // The whole view: an inner view holding the plug-in table.
    PPluginManagerView();
    PPluginManagerView(const PPluginManagerView&) = delete;
    CmObject* clone() const override { return nullptr; }

    PZOVPluginView* getPluginView() const { return pluginView_; }

private:
    PZOVPluginView* pluginView_ = nullptr; // a grandchild
};

class PPluginManagerEditor : public UDialog {
    LUMETRA_DECLARE_CLASS(PPluginManagerEditor, UDialog)
public:
    static constexpr const char* kPanelName = "Plug-in Information";
    // Resizable with a close box; its size and location are kept under its title.
    static constexpr uint32_t kStyle = 0x430F3;
    static constexpr int32_t kMinimumWidth = 400;
    static constexpr int32_t kMinimumHeight = 160;
    static constexpr int32_t kMaximumSide = 1000;

    // The complete window with its view.
    PPluginManagerEditor();
    PPluginManagerEditor(const PPluginManagerEditor&) = delete;
    CmObject* clone() const override { return nullptr; }

    PPluginManagerView* getView() const { return view_; }

    // The start-up hook "PPluginManagerEditor": the studio's panel "Plug-in
    // Information".
    static bool registerPanel();
    // The panel maker's factory: a new window each call.
    static UView* openPanel(int32_t cookie, PPanelMaker* maker, bool show);

private:
    PPluginManagerView* view_ = nullptr; // a child
};

void registerPluginManagerEditorClasses();

} // namespace lumetra
