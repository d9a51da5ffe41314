/*
 * Builds the editors of MIDI effects and keeps to one window per effect. Built-in effects take a
 * skin layout and plug-in modules their own description, but both end in a PMidiEffectWindow
 * around the content. windowOf finds an open window through the desktop, and the window answers
 * "ModelCompare" for its effect. Closing runs two ways: close() tells the effect, while
 * closeForEffect() serves an effect that is itself closing its editors.
 */
#include "mixer/track/PMidiEffectWindows.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "midi/effects/PBuiltinEffects.h"
#include "midi/effects/PMidiEffectPlugin.h"
#include "mixer/track/CtmEffectWindow.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/UPlugDialog.h"
#include "ui/windows/UDesktop.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Where an editor window opens: beside the channel's settings window, not over it.
constexpr int32_t kFirstLeft = 700;
constexpr int32_t kFirstTop = 420;

PMidiEffectWindow* windowOf(PMidiEffectBase& effect)
{
    // Null stands both for no desktop and for no open window.
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop ? dynamic_cast<PMidiEffectWindow*>(desktop->findWindowForModel("PMidiEffectWindow", &effect))
                   : nullptr;
}

UView* buildEditor(PMidiEffectBase& effect, const char* element, int32_t mode, const char* title)
{
    if (!UIWizard::exists() || !element)
        return nullptr;
    // Mode 0 returns the view to embed. Other modes put it in a window and return null, on success
    // as well as on failure.
    if (mode == 0)
        return UIWizard::instance().createView(element, &effect);
    if (PMidiEffectWindow* open = windowOf(effect)) {
        open->show();
        open->bringToFront();
        return nullptr;
    }
    UView* content = UIWizard::instance().createView(element, &effect);
    // The window's constructor reads the content's frame, so null must stop here.
    if (!content)
        return nullptr;
    auto* window = new PMidiEffectWindow(&effect, content, title);
    effect.setEditorOpen(true);
    window->show();
    return nullptr;
}

void closeEditorsOf(PMidiEffectBase& effect)
{
    // Each turn searches afresh. The loop moves on because closeForEffect() clears the window's
    // effect before closing, so that window no longer matches.
    while (PMidiEffectWindow* window = windowOf(effect))
        window->closeForEffect();
    // Track Control's own window.
    if (UDesktop* desktop = UDesktop::getDesktop())
        while (UWindow* window = desktop->findWindowForModel("CtmEffectWindow", &effect))
            static_cast<CtmEffectWindow*>(window)->closeForEffect();
}

} // namespace

// The window takes its size from the content, which must not be null: content of 300 by 200 gives
// a frame from (700, 420) to (1000, 620).
PMidiEffectWindow::PMidiEffectWindow(PMidiEffectBase* effect, UView* content, const char* title, uint32_t style)
    : UDocWindow(URect(kFirstLeft, kFirstTop, kFirstLeft + content->getFrame().getWidth(),
                       kFirstTop + content->getFrame().getHeight()),
                 style, title),
      effect_(effect)
{
    if (UScheme* scheme = UScheme::getCurrentScheme())
        setBackgroundColor(UBrush(scheme->getColor(PTrackEffectWindow::kBackgroundColor)));
    // The content moves to the window's origin and keeps its size.
    content->setFrame(URect(0, 0, content->getFrame().getWidth(), content->getFrame().getHeight()), false);
    addChild(content); // the window takes over the reference
}

bool PMidiEffectWindow::handleMessage(FMessage* message)
{
    if (message && message->is("ModelCompare"))
        return effect_ && message->getObject("Model") == effect_;
    return UDocWindow::handleMessage(message);
}

void PMidiEffectWindow::close()
{
    // With effect_ cleared first, a search for the effect's windows during closeEditors() no
    // longer matches this one. The local copy is what remains for the call after the close.
    PMidiEffectBase* effect = effect_;
    effect_ = nullptr;
    UDocWindow::close();
    if (effect)
        effect->PMidiEffectBase::closeEditors();
}

void PMidiEffectWindow::closeForEffect()
{
    effect_ = nullptr;
    UDocWindow::close();
}

namespace {

// A MIDI module's views come from its own description: "editor" in a window of its own,
// "inspector" for the track inspector.
UView* buildModuleEditor(PMidiEffectPlugin* plugin, int32_t mode, const char* title)
{
    // Both views come from the module's description, so a plug-in without a module has no editor.
    if (!plugin || !plugin->getModule())
        return nullptr;
    if (mode == 0)
        return createPlugInView(plugin->getModule(), "inspector", plugin);
    if (PMidiEffectWindow* open = windowOf(*plugin)) {
        open->show();
        open->bringToFront();
        return nullptr;
    }
    UView* content = createPlugInView(plugin->getModule(), "editor", plugin);
    if (!content)
        return nullptr;
    // The plug-in's name leads the title: "Arp" with "Track 2" gives "Arp Track 2".
    CmStr text = plugin->getName();
    text += " ";
    text += title ? title : "";
    auto* window = new PMidiEffectWindow(plugin, content, text.text(), PMidiEffectWindow::kModuleStyle);
    plugin->setEditorOpen(true);
    window->show();
    return nullptr;
}

// A module's view element named "host." and a template of the program's skin: that
// template, over the wrapper's value the element's data names, else over the wrapper.
UView* buildHostView(PMidiEffectPlugin& plugin, UIElement* element)
{
    static constexpr char kPrefix[] = "host.";
    // sizeof counts the terminating zero, so the length is 5.
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    auto* view = dynamic_cast<UIViewElement*>(element);
    if (!view || !UIWizard::exists())
        return nullptr;
    const char* name = view->getName().text();
    // "host.Knob" asks the skin for "Knob"; "host." alone and "ghost.Knob" give null.
    if (std::strncmp(name, kPrefix, kPrefixLength) != 0 || !name[kPrefixLength])
        return nullptr;
    UView* built = UIWizard::instance().createView(name + kPrefixLength,
                                                   plugin.getHostViewController(view->getData().text()));
    const URect rect = getSkinViewRect(view);
    // An element without a size of its own leaves the template's frame as built.
    if (built && !rect.isEmpty())
        built->setFrame(rect, true);
    return built;
}

} // namespace

void installMidiEffectEditors()
{
    setEffectEditorHooks(&buildEditor, &closeEditorsOf);
    PMidiEffectPlugin::setEditorMaker(&buildModuleEditor);
    PMidiEffectPlugin::setHostViewMaker(&buildHostView);
    // Track Control has its own opener and is set up here too, so start-up needs just this one
    // call.
    installTrackControlEditors();
}

void registerMidiEffectWindowClass()
{
    registerClass<PMidiEffectWindow>(UDocWindow::classRecord(), &createDefaultInstance<PMidiEffectWindow>);
}

} // namespace lumetra
