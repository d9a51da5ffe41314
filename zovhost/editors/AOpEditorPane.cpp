/*
 * Hosts an operator's own editor inside a view: the processor's dispatcher draws into an offscreen
 * surface, and the pane copies the changed part to the screen. Opening runs from
 * openOperatorEditor through openEditor, which settles the size before a window is built around
 * the pane. After that, draw, mouse and idle callbacks drive the editor, and every request to the
 * processor goes through call.
 */
#include "zovhost/editors/AOpEditorPane.h"

#include "devices/audio/AOperator.h"
#include "foundation/object/FClass.h"
#include "mixer/ui/AOpEditor.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UController.h"
#include "zovhost/editors/EditorPaneSupport.h"
#include "zovhost/editors/ZOVFXEditorView.h"

#include <cstdio>
#include <cstring>

namespace lumetra {

AOpEditorPane::AOpEditorPane(ZovEffectRecord* processor) : UView(URect(0, 0, 1, 1), "editor"), processor_(processor) {}

AOpEditorPane::~AOpEditorPane()
{
    if (shown_ != nullptr)
        shown_->release();
}

// Returns whether the dispatcher ran without throwing; its own result is dropped, so answers must
// come back through ptr.
bool AOpEditorPane::call(int32_t opcode, int32_t index, intptr_t value, void* ptr)
{
    if (processor_ == nullptr || processor_->magic != kEffectMagic || processor_->dispatcher == nullptr)
        return false;
    // An exception from the processor stops here and becomes false, so it can't unwind through the
    // view code.
    try {
        processor_->dispatcher(processor_, opcode, index, value, ptr, 0.0f);
        return true;
    } catch (...) {
        std::fprintf(stderr, "lumetra: an operator's editor raised an exception (call %d)\n", int(opcode));
        return false;
    }
}

bool AOpEditorPane::editorSize(int32_t& width, int32_t& height)
{
    ERect* rect = nullptr;
    if (!call(effEditGetRect, 0, 0, &rect))
        return false;
    // Copied at once: the processor's rectangle may move or go on its next call.
    ERect copy{};
    if (rect != nullptr)
        std::memcpy(&copy, rect, sizeof copy);
    ZOVFXEditorView::boundSize(rect != nullptr ? &copy : nullptr, width, height);
    return width > 0 && height > 0;
}

bool AOpEditorPane::openEditor()
{
    int32_t width = 0, height = 0;
    // The size is asked for twice. A size known before opening lets the surface be ready when the
    // editor attaches to it; failure here is tolerated, since the editor may only report one once
    // open.
    if (editorSize(width, height))
        surface_.resize(width, height);
    call(effEditOpen, 0, 0, surface_.getParent());
    // This second answer is binding: without a positive size and a resized surface, the editor is
    // closed again before reporting failure.
    if (!editorSize(width, height) || !surface_.resize(width, height)) {
        call(effEditClose, 0, 0, nullptr);
        return false;
    }
    setFrame(URect(0, 0, width, height), false);
    return true;
}

void AOpEditorPane::onAttached(UView* parent)
{
    UView::onAttached(parent);
    enableIdle(true);
}

void AOpEditorPane::onDetached(UView* parent)
{
    enableIdle(false);
    UView::onDetached(parent);
}

void AOpEditorPane::draw(const URect& update)
{
    URect area = update;
    // Clips to the surface: an update of (10, 10, 200, 200) on a 100 by 80 surface leaves (10, 10,
    // 100, 80).
    area.intersect(URect(0, 0, surface_.getWidth(), surface_.getHeight()));
    if (!area.isEmpty()) {
        call(effEditDraw, 0, 0, nullptr);
        // What the editor marked while drawing is shown now, not asked for again.
        URect marked;
        if (surface_.takeDirty(marked))
            area.join(marked);
        editor_support::showSurface(*this, surface_, shown_, area);
    }
    UView::draw(update);
}

bool AOpEditorPane::onMouseDown(const UPoint& where)
{
    UPoint at = where;
    localToWindow(at);
    // The surface gets pane coordinates, while the dispatcher gets the same point in window
    // coordinates.
    surface_.setMouse(where.x, where.y, kZovButtonLeft, 0);
    call(effEditMouse, at.x, at.y, nullptr);
    return true;
}

bool AOpEditorPane::onIdle()
{
    URect dirty;
    // Taking the dirty area here turns the editor's marks into a later draw.
    if (surface_.takeDirty(dirty))
        invalidate(dirty);
    return true;
}

UView* openOperatorEditor(AOperator& op)
{
    ZovEffectRecord* processor = op.getProcessor();
    if (processor == nullptr)
        return nullptr;
    auto* pane = new AOpEditorPane(processor);
    if (!pane->openEditor()) {
        // No window owns the pane yet, so its reference is dropped here.
        pane->release();
        return nullptr;
    }
    const URect size = pane->getFrame();
    auto* window = new AOpEditor(URect(AOpEditorPane::kLeft, AOpEditorPane::kTop,
                                       AOpEditorPane::kLeft + size.getWidth(), AOpEditorPane::kTop + size.getHeight()),
                                 AOpEditorPane::kWindowStyle, op.getName().text(), processor);
    window->addChild(pane); // the window takes over the reference
    UController* controller = UController::getController();
    if (controller == nullptr || !controller->addDocumentWindow(window)) {
        window->release(); // its destructor tells the editor to close
        return nullptr;
    }
    window->showFor(&op);
    return window;
}

void closeOperatorEditor(UView* editor)
{
    if (auto* window = dynamic_cast<AOpEditor*>(editor))
        window->close();
}

void installOperatorEditors() { AOperator::setEditorHooks({&openOperatorEditor, &closeOperatorEditor}); }

void registerOperatorEditorPaneClass()
{
    registerClass<AOpEditorPane>(UView::classRecord(), &createDefaultInstance<AOpEditorPane>);
}

} // namespace lumetra
