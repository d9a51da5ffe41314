/*
 * Builds a resizable dialog around the plug-in table and offers it to the studio as a panel. The
 * windows nest from the inside out: table, inner view, content view, dialog, with the two outer
 * ones fitted to their children. Registration installs a start-up hook, and that hook gives the
 * studio the factory which makes the window.
 */
#include "zovhost/windows/info/PPluginManagerEditor.h"

#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "zovhost/windows/info/PZOVPluginView.h"

namespace lumetra {

namespace {

UTranslatedString tPluginsName = {"ZOV Plug-ins"};
UTranslatedString tTitle = {"Plug-in Information"};

constexpr int16_t kFollowsParent =
    int16_t(UView::kAttachLeft | UView::kAttachTop | UView::kAttachRight | UView::kAttachBottom);

} // namespace

PPluginManagerView::PPluginManagerView() : UView(URect(0, 0, kSide, kSide), nullptr)
{
    auto* inner = new UView(URect(0, 0, kSide, kSide), nullptr);
    pluginView_ = new PZOVPluginView(URect(0, 0, kSide, kSide), tPluginsName.getText());
    pluginView_->setSizeMode(kFollowsParent);
    inner->addChild(pluginView_);
    addChild(inner);
    // Fitted before the inner view is attached to all four edges; once attached, it changes size
    // along with this view.
    sizeToChildren(0, 0);
    inner->setSizeMode(kFollowsParent);
}

PPluginManagerEditor::PPluginManagerEditor() : UDialog(URect(100, 100, 300, 300), kStyle, tTitle.getText())
{
    view_ = new PPluginManagerView();
    addChild(view_);
    sizeToChildren(0, 0);
    view_->setSizeMode(kFollowsParent);
    setSizeLimits(URect(kMinimumWidth, kMinimumHeight, kMaximumSide, kMaximumSide));
}

UView* PPluginManagerEditor::openPanel(int32_t, PPanelMaker*, bool) { return new PPluginManagerEditor(); }

bool PPluginManagerEditor::registerPanel()
{
    // Without a studio no panel is added, yet the hook still reports success.
    if (PStudio* studio = PStudio::getStudio())
        studio->addPanelMaker(kPanelName, 0, &PPluginManagerEditor::openPanel);
    return true;
}

void registerPluginManagerEditorClasses()
{
    registerClass<PPluginManagerView>(UView::classRecord(), &createDefaultInstance<PPluginManagerView>);
    registerClass<PPluginManagerEditor>(UDialog::classRecord(), &createDefaultInstance<PPluginManagerEditor>);
    // A function-local static, so calling this function again creates no second hook.
    static FInitializer panel(&PPluginManagerEditor::registerPanel, "PPluginManagerEditor", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
