// What the key and drum editors' units share: their tool bar from a skin template, the
// window title over the edited parts, and their filing as MIDI editors with a window
// factory for layouts.
#include "editors/midi/MMidiEditController.h"

#include "editors/eventframework/MWindowFactory.h"
#include "editors/midi/MMidiEditorContructor.h"
#include "foundation/text/CmStr.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "ui/controls/UToolBar.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindowManager.h"

namespace lumetra {

namespace {
constexpr int32_t kToolBarMargin = 4;
}

UView* MMidiEditController::makeToolBar(const URect& rect, const char* templateName)
{
    UView* skin = UIWizard::exists() ? UIWizard::instance().createView(templateName, this) : nullptr;
    if (!skin)
        return nullptr;
    auto* bar =
        new UToolBar(URect(rect.left, rect.top, rect.right, rect.top + skin->getFrame().bottom + kToolBarMargin), "Tools");
    bar->addChild(skin);
    return bar;
}

void MMidiEditController::titleOfParts(CmStr& text, const char* prefix)
{
    text = prefix;
    const CmLinkedList& contexts = getOwnContexts();
    bool first = true;
    for (int32_t i = 0; i < contexts.getCount(); ++i) {
        auto* context = dynamic_cast<MEditContext*>(contexts.at(i));
        MEvent* part = context ? context->getEvent() : nullptr;
        if (!part)
            continue;
        if (!first)
            text.append(", ");
        text.append(part->getName());
        first = false;
    }
}

void MMidiEditController::registerEditorUnit(MEditorConstructor* constructor, const char* name, bool makeDefault,
                                             const char* factoryId, MTimeWindowFactory*& factory)
{
    MMidiEditorContructor::registerEditor(constructor, name, makeDefault);
    // One factory for the program's life; it opens through the constructor filed last.
    if (!factory)
        factory = new MTimeWindowFactory(factoryId);
    else if (UWindowManager* windows = UWindowManager::getInstance(); !windows->findFactoryById(factoryId))
        windows->addFactory(factory);
    factory->setConstructor(constructor);
}

} // namespace lumetra
