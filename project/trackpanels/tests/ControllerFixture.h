#pragma once
// The info line controllers' tests' project: a root 600 s long, the controller the info
// line makes for an event in its context, the user's edits of its values, and the undo
// history the edits leave.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editors/eventframework/MEventController.h"
#include "editors/eventframework/MRelativeTimeValue.h"
#include "foundation/object/FInitializer.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "project/trackpanels/tests/UndoDepth.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UValue.h"

namespace lumetra::testing {

class ControllerFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }

    void openRoot()
    {
        TGTransport::resetForTesting();
        root = new MRoot(nullptr, "Song");
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
    }
    // The controller, the context and the root go, in that order.
    void closeRoot()
    {
        if (controller)
            controller->release();
        controller = nullptr;
        if (context)
            context->release();
        context = nullptr;
        root->getActionProcessor()->clear();
        MProject::resetForTesting();
        root->release();
        TGTransport::resetForTesting();
    }
    // As the info line makes it: a private controller of the event's class, in the context.
    MEventController* controllerFor(MEvent* event) const
    {
        MEventController* made = MEventController::createFor(event);
        EXPECT_NE(made, nullptr);
        if (!made)
            return nullptr;
        made->setEvent(event);
        made->setContext(context);
        return made;
    }

    UValue* value(const char* name) const { return controller->findValue(name); }
    TTimeValue* time(const char* name) const { return static_cast<TTimeValue*>(value(name)); }
    UStringValue* text(const char* name) const { return static_cast<UStringValue*>(value(name)); }
    MRelativeTimeValue* relative(const char* name) const { return static_cast<MRelativeTimeValue*>(value(name)); }
    void typeTime(const char* name, double seconds) const
    {
        time(name)->setTimeAndNotify(TTime(gSecondsDomain, seconds));
    }
    int32_t undoDepth() const { return testing::undoDepth(*root->getActionProcessor()); }
    std::string undoText() const
    {
        GAction* action = root->getActionProcessor()->getUndoAction();
        return action ? action->getDescription().text() : "";
    }

    MRoot* root = nullptr;
    MContext* context = nullptr;
    MEventController* controller = nullptr;
};

// One edit in one field: what the user enters, the undo steps it leaves, the last step's
// description and what the event (or the field, when refused) then shows.
template <class Fixture>
struct FieldEdit {
    const char* what;
    std::function<void(Fixture&)> enter;
    int32_t undoSteps;
    const char* description;
    std::function<void(Fixture&)> check;
};

// Each edit on a project of its own.
template <class Fixture>
void runEdits(Fixture& fixture, const std::vector<FieldEdit<Fixture>>& edits)
{
    for (const FieldEdit<Fixture>& edit : edits) {
        SCOPED_TRACE(edit.what);
        fixture.TearDown();
        fixture.SetUp();
        edit.enter(fixture);
        EXPECT_EQ(fixture.undoDepth(), edit.undoSteps);
        EXPECT_EQ(fixture.undoText(), edit.description);
        edit.check(fixture);
    }
}

} // namespace lumetra::testing
