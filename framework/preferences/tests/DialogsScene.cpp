/*
 * Builds one of three dialogs from fixed data, shows it at a fixed position and clears the global
 * state again when destroyed. The constructor installs a scheme first, then fills whatever the
 * chosen dialog displays, and only then makes the window. The destructor resets the process-wide
 * command manager, modifier pool and schemes for any kind, so two scenes must not be alive at
 * once.
 */
#include "framework/preferences/tests/DialogsScene.h"

#include <string>

#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GActionStackDialog.h"
#include "framework/GCommandEditor.h"
#include "framework/GCommandManager.h"
#include "framework/preferences/GEditModifiers.h"
#include "ui/controls/UDialog.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {

struct DialogsScene::Parts {
    // The history dialog is given pointers into this processor, so it has to outlive the window;
    // the destructor releases the window before parts_ goes.
    GActionProcessor processor;
    GEditModifierPreference* page = nullptr; // owns the editing copy the page shows
    UWindow* window = nullptr;
};

DialogsScene::DialogsScene(Kind kind) : parts_(std::make_unique<Parts>())
{
    auto* scheme = new UScheme();
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    switch (kind) {
    case kKeyCommands: {
        // Starts from a reset manager so that the rows do not depend on what ran before.
        GCommandManager::reset();
        GCommandManager& m = GCommandManager::instance();
        m.setMacrosEnabled(false);
        m.findOrCreateCommand("Edit", "Copy", UKeyCode('c', 0, UKeyCode::kCommand));
        m.findOrCreateCommand("Edit", "Paste", UKeyCode('v', 0, UKeyCode::kCommand));
        m.findOrCreateCommand("File", "Save", UKeyCode('s', 0, UKeyCode::kCommand));
        parts_->window = new GCommandEditor(m);
        break;
    }
    case kToolModifiers: {
        GEditModifierPool::resetForTesting();
        auto* drag = new GEditModifiers("Drag & Drop");
        drag->addEntry("Copy", 2);
        drag->addEntry("Shared Copy", 3);
        drag->addEntry("Constraint Direction", 4);
        GEditModifierPool::getGlobal().addGroup(drag);
        // The page spans 8 to 358 and 8 to 328, which leaves a margin of 8 on all four sides of
        // the 366 by 336 dialog.
        auto* dialog = new UModalDialog(URect(0, 0, 366, 336), 0, "Tool Modifiers");
        parts_->page = new GEditModifierPreference();
        dialog->addChild(static_cast<UView*>(parts_->page->createEditor(8, 8, 358, 328)));
        parts_->window = dialog;
        break;
    }
    case kHistory:
        // The actions share category and name, so the descriptions "Step 1" to "Step 3" are what
        // tells them apart.
        for (int i = 1; i <= 3; ++i) {
            auto* action = new GAction("Edit", "Step");
            action->setReversible(true);
            action->setDescription(("Step " + std::to_string(i)).c_str());
            parts_->processor.add(action);
            action->release();
        }
        parts_->window = new GActionStackDialog(&parts_->processor, &parts_->processor.getUndoStack(),
                                                &parts_->processor.getRedoStack());
        break;
    }
    parts_->window->setPosition(UPoint(40, 60));
    parts_->window->show();
}

DialogsScene::~DialogsScene()
{
    if (parts_->window)
        parts_->window->release();
    // Only the tool modifiers scene has a page. The window, which has the page's view as a child,
    // is released before the editor is closed.
    if (parts_->page) {
        parts_->page->closeEditor();
        parts_->page->release();
    }
    GCommandManager::reset();
    GEditModifierPool::resetForTesting();
    UScheme::resetSchemes();
}

UWindow* DialogsScene::window() const { return parts_->window; }

} // namespace lumetra::testing
