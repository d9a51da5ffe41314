#pragma once
// The project window of a document's root as the program opens it, in front of the menus'
// route: its track view list's selection set by a test, and the menus' queries and commands
// offered to the window as the menu bar offers them to the front document window.

#include "editors/eventframework/MTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MRoot.h"
#include "project/window/PArrangeController.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace lumetra::test {

class ProjectWindowHarness {
public:
    ProjectWindowHarness() = default;
    ProjectWindowHarness(const ProjectWindowHarness&) = delete;
    ProjectWindowHarness& operator=(const ProjectWindowHarness&) = delete;
    ~ProjectWindowHarness() { close(); }

    void open(MRoot* root)
    {
        context = new MEditContext(root);
        editor = new MTimeEditController();
        editor->addContext(context);
        unit = new PArrangeController(context);
        editor->addUnit(unit);
        window = editor->openWindow(URect(10, 10, 600, 400), UWindow::kStyleCloseBox);
        ASSERT_NE(window, nullptr);
        hooks.front = window;
        GApplicationHooks::install(&hooks);
        ASSERT_NE(unit->getTrackViewList(), nullptr);
    }
    void close()
    {
        if (!editor)
            return;
        GApplicationHooks::install(nullptr);
        hooks.front = nullptr;
        if (window) {
            if (UController* application = UController::getController())
                application->removeWindow(window);
            window->release();
            window = nullptr;
        }
        editor->removeUnit(unit);
        unit->release();
        editor->removeContext(context);
        editor->release();
        context->release();
        editor = nullptr;
    }
    PTrackViewList* list() const { return unit->getTrackViewList(); }
    // An event selection of the events (a member of a virtual group brings its group).
    void select(std::initializer_list<MEvent*> events)
    {
        GSelection* selection = list()->getSelection();
        ASSERT_NE(selection, nullptr);
        selection->removeAll();
        for (MEvent* event : events)
            selection->add(event);
    }
    // The window's answer to the menu's query or command.
    int32_t send(const char* category, const char* name, bool query)
    {
        auto* action = new GAction(category, name);
        FMessage message{uint32_t(query ? kActionQuery : kActionPerform)};
        message.setObject("Action", action, 1);
        return offerMessage(window, &message);
    }

    MEditContext* context = nullptr;
    MTimeEditController* editor = nullptr;
    PArrangeController* unit = nullptr;
    UWindow* window = nullptr;

private:
    class FrontWindowHooks : public GApplicationHooks {
    public:
        CmObject* getFrontDocumentWindow() const override { return front; }
        CmObject* front = nullptr;
    };
    FrontWindowHooks hooks;
};

} // namespace lumetra::test
