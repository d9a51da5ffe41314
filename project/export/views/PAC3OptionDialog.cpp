/*
 * Puts the encoder's view into a modal dialog without the decoration the base class draws, and
 * marks the engine as cancelled when the dialog is left by Cancel or Esc. The base class still
 * handles OK, Cancel and the result flag.
 */
#include "project/export/views/PAC3OptionDialog.h"

#include "foundation/object/FClass.h"
#include "project/export/DolbyDigitalEngine.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"
#include "ui/windows/UView.h"

namespace lumetra {

PAC3OptionDialog::PAC3OptionDialog(UView* view, bool* result, CoderEngine* engine)
    : POptionDialog(result, engine, view ? view->getName().text() : "")
{
    UScheme* scheme = getScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : 8;
    const int32_t buttonRow = scheme ? scheme->getMetric(1) : 24;
    const int32_t w = view ? view->getFrame().getWidth() : 0;
    const int32_t h = view ? view->getFrame().getHeight() : 0;
    // At a margin of 8 and a button row of 24 the dialog is 40 higher than the view.
    setSize(UPoint(w, h + 2 * m + buttonRow));
    auto* container = new UView(URect(0, 0, w, h), nullptr);
    addChild(container);
    if (view) {
        view->setFrame(URect(0, 0, w, h), false);
        container->addChild(view);
        editorView_ = view;
        setView(view);
    }
    addOkCancelButtons(kOkTag, kCancelTag);
}

bool PAC3OptionDialog::onKeyDown(const UKeyCode& key)
{
    // Esc is Cancel here: the export is abandoned as with the button.
    if (key.virtualKey == UKeyCode::kEscape) {
        // Esc does not pass through update, so the mark, the result and the closing are all done
        // here.
        if (CoderEngine* engine = getEngine())
            engine->setCancelled(true);
        setResult(false);
        close();
        return true;
    }
    // Return is offered to the dialog first; the editor view sees it only if the dialog leaves it.
    if (key.virtualKey == UKeyCode::kReturn && UModalDialog::onKeyDown(key))
        return true;
    return (editorView_ && editorView_->onKeyDown(key)) || UModalDialog::onKeyDown(key);
}

void PAC3OptionDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    // The engine is marked before the base class runs, because that call closes the dialog.
    if (value && value->getTag() == kCancelTag && value->getValue() != 0)
        if (CoderEngine* engine = getEngine())
            engine->setCancelled(true);
    POptionDialog::update(sender, hint);
}

bool PAC3OptionDialog::run(DolbyDigitalEngine& engine, CmObject* view)
{
    return runOn<PAC3OptionDialog>(engine, view);
}

void registerAC3OptionDialogClasses()
{
    registerClass<PAC3OptionDialog>(POptionDialog::classRecord(), nullptr);
}

} // namespace lumetra
