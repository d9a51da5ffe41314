/*
 * Shows the arpeggiator's skin view in a floating panel and keeps panel and effect in step when
 * either goes away. The hooks at the end open and close panels by looking them up on the desktop
 * by effect. Closing from the panel's side tells the effect, while closing from the effect's side
 * does not, and both detach from the effect first.
 */
#include "midi/effects/builtin/ui/PArpeggiatorDialog.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "midi/effects/builtin/MidiArpeggiator.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

PArpeggiatorDialog::PArpeggiatorDialog(PMidiArpeggiator* effect, UView* content, const char* name)
    : UPanel(URect(kLeft, kTop, kLeft + content->getFrame().getWidth(), kTop + content->getFrame().getHeight()), kStyle,
             name),
      effect_(effect)
{
    if (UScheme* scheme = getScheme())
        setBackgroundColor(UBrush(scheme->getColor(kBackgroundColour)));
    // The panel's frame already carries the offset, so the content moves to the origin: a 300 by
    // 200 view fills a panel from (700, 420) to (1000, 620).
    content->setFrame(URect(0, 0, content->getFrame().getWidth(), content->getFrame().getHeight()), false);
    addChild(content); // the panel takes over the reference
    if (effect_)
        effect_->addDependent(this);
}

PArpeggiatorDialog::~PArpeggiatorDialog() { leaveEffect(); }

// Clearing the pointer makes a second call do nothing, so the destructor can follow either way of
// closing.
void PArpeggiatorDialog::leaveEffect()
{
    if (effect_)
        effect_->removeDependent(this);
    effect_ = nullptr;
}

bool PArpeggiatorDialog::handleMessage(FMessage* message)
{
    // A detached panel matches no model, not even a null one.
    if (message && message->is("ModelCompare"))
        return effect_ && message->getObject("Model") == effect_;
    return UPanel::handleMessage(message);
}

void PArpeggiatorDialog::close()
{
    // Kept in a local because leaveEffect() clears the member, and so that nothing of the panel is
    // read after UPanel::close().
    PMidiArpeggiator* effect = effect_;
    leaveEffect();
    UPanel::close();
    // The qualified name calls the base version directly, bypassing any override in the
    // arpeggiator.
    if (effect)
        effect->PMidiEffectBase::closeEditors();
}

void PArpeggiatorDialog::closeForEffect()
{
    leaveEffect();
    UPanel::close();
}

namespace {

PArpeggiatorDialog* panelOf(PMidiArpeggiator& effect)
{
    UDesktop* desktop = UDesktop::getDesktop();
    return desktop ? dynamic_cast<PArpeggiatorDialog*>(desktop->findWindowForModel("PArpeggiatorDialog", &effect))
                   : nullptr;
}

void openPanel(PMidiArpeggiator& effect, const char* name)
{
    // An effect has one panel at a time: a second request raises the one already there.
    if (PArpeggiatorDialog* open = panelOf(effect)) {
        open->show();
        open->bringToFront();
        return;
    }
    if (!UIWizard::exists())
        return;
    UView* content = UIWizard::instance().createView("MidiArpeggiatorView", &effect);
    if (!content)
        return;
    auto* panel = new PArpeggiatorDialog(&effect, content, name);
    // Set only once a panel exists; the early returns above leave the effect's flag untouched.
    effect.setEditorOpen(true);
    panel->show();
}

void closePanels(PMidiArpeggiator& effect)
{
    // The loop ends because closeForEffect() detaches each panel, which then no longer answers to
    // this effect.
    while (PArpeggiatorDialog* panel = panelOf(effect))
        panel->closeForEffect();
}

} // namespace

void installArpeggiatorPanel() { setArpeggiatorPanelHooks(&openPanel, &closePanels); }

void registerArpeggiatorDialogClass()
{
    registerClass<PArpeggiatorDialog>(UPanel::classRecord(), &createDefaultInstance<PArpeggiatorDialog>);
}

} // namespace lumetra
