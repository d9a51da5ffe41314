// The window of a native operator's editor: idle time while open, the editor's close sent
// exactly once, Return closing the window, and a dispatcher that throws.
#include "devices/audio/AOperator.h"
#include "mixer/ui/AOpEditor.h"
#include "platform/ui/KeyCodes.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The opcodes the editor received, and whether it throws from each call.
struct EditorLog {
    std::vector<int32_t> opcodes;
    bool throws = false;
};

// The dispatcher is a plain function and its parameters carry no pointer to the test, so it
// reaches the running fixture's log through this global. It is valid only between the fixture's
// constructor and destructor.
EditorLog* gLog = nullptr;

intptr_t dispatcher(ZovEffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    // The opcode is recorded before the throw, so a call that fails is still counted.
    gLog->opcodes.push_back(opcode);
    if (gLog->throws)
        throw std::runtime_error("the editor failed");
    return 0;
}

class OperatorEditor : public WindowTest {
protected:
    OperatorEditor()
    {
        gLog = &log;
        record.dispatcher = &dispatcher;
    }
    // From here on a dispatcher call would dereference null, so each test has to release its
    // windows before it ends.
    ~OperatorEditor() override { gLog = nullptr; }
    // A shown editor window over the record; one reference kept by the test.
    AOpEditor* make()
    {
        auto* window = new AOpEditor(URect(40, 60, 340, 260), UWindow::kStyleCloseBox, "Editor", &record);
        registerWindow(window);
        window->show();
        // The tests go on reading the window after close(), so they hold this reference across it
        // and give it up with their own release().
        window->retain();
        return window;
    }
    int32_t count(int32_t opcode) const
    {
        int32_t n = 0;
        for (int32_t seen : log.opcodes)
            n += seen == opcode ? 1 : 0;
        return n;
    }

    EditorLog log;
    ZovEffectRecord record{};
};

TEST_F(OperatorEditor, ClosingThenDestroyingTellsTheEditorToCloseOnce)
{
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        // count() looks at the whole log, so each pass starts with an empty one. The assignment
        // also puts throws back to false, which is why the flag is set after it.
        log = {};
        log.throws = throws;
        AOpEditor* window = make();
        window->close();
        EXPECT_TRUE(window->isEditorClosed());
        EXPECT_FALSE(desktop->containsWindow(window)) << "a throwing editor kept the window open";
        EXPECT_EQ(count(effEditClose), 1);
        window->release();
        // Still 1 after the test's reference is gone: the close sent by close() is not sent again
        // on the way to destruction.
        EXPECT_EQ(count(effEditClose), 1);
    }
}

TEST_F(OperatorEditor, AWindowDestroyedUnclosedTellsTheEditorFromItsDestructor)
{
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws);
        log = {};
        log.throws = throws;
        // Built without make(), so the window is neither shown nor retained a second time and
        // release() drops the creation reference. Comparing the whole list, not a count, also
        // proves that no other opcode was sent.
        auto* window = new AOpEditor(URect(40, 60, 340, 260), UWindow::kStyleCloseBox, "Editor", &record);
        window->release();
        EXPECT_EQ(log.opcodes, std::vector<int32_t>{effEditClose});
    }
    // Without a processor nothing is called.
    log = {};
    auto* empty = new AOpEditor;
    empty->release();
    EXPECT_TRUE(log.opcodes.empty());
}

TEST_F(OperatorEditor, IdleTimeReachesTheEditorOnlyWhileItIsOpen)
{
    AOpEditor* window = make();
    EXPECT_TRUE(window->onIdle());
    EXPECT_TRUE(window->onIdle());
    EXPECT_EQ(count(effEditIdle), 2);
    window->close();
    // A closed window still answers true; only the opcode stops, so the count stays at 2.
    EXPECT_TRUE(window->onIdle());
    EXPECT_EQ(count(effEditIdle), 2);
    window->release();
    // A throwing editor still gets its idle calls, and the window goes on.
    log = {};
    log.throws = true;
    AOpEditor* failing = make();
    EXPECT_TRUE(failing->onIdle());
    EXPECT_TRUE(failing->onIdle());
    EXPECT_EQ(count(effEditIdle), 2);
    failing->close();
    failing->release();
}

TEST_F(OperatorEditor, ReturnClosesTheWindowAndOtherKeysPassOn)
{
    AOpEditor* window = make();
    ASSERT_TRUE(desktop->containsWindow(window));
    struct Case {
        uint8_t named;
        bool handled;
    };
    for (const Case& c : {Case{UKeyCode::kEscape, false}, Case{UKeyCode::kEnter, false}, Case{UKeyCode::kTab, false}})
        EXPECT_EQ(window->onKeyDown(UKeyCode(0, c.named, 0)), c.handled) << int(c.named);
    EXPECT_EQ(count(effEditClose), 0);
    run();
    // Unlike the keys above, which are handed straight to onKeyDown(), Return enters through the
    // host and takes effect in the run() that follows.
    host.key(ui::kKeyReturn);
    run();
    EXPECT_FALSE(desktop->containsWindow(window));
    EXPECT_EQ(count(effEditClose), 1);
    window->release();
    EXPECT_EQ(count(effEditClose), 1);
}

// The operator's side: its editor hooks open the window once, the window is the operator's
// editor and takes idle passes until it closes, and an operator that goes closes it.
TEST_F(OperatorEditor, AnOperatorsEditorWindowStaysItsEditorUntilItClosesOrTheOperatorGoes)
{
    // The hooks are static and would outlast this test, so its last line replaces them with empty
    // ones. The first creates and shows the window for an operator, the second closes it.
    AOperator::setEditorHooks({[](AOperator& op) -> UView* {
                                   auto* window = new AOpEditor(URect(40, 60, 340, 260), UWindow::kStyleCloseBox,
                                                                op.getName().text(), op.getProcessor());
                                   UController::getController()->addDocumentWindow(window);
                                   window->showFor(&op);
                                   return window;
                               },
                               [](UView* editor) { static_cast<AOpEditor*>(editor)->close(); }});
    record.flags = effFlagsHasEditor;
    auto* native = new AOperator("Native", &record);
    AOperator* op = native->createInstance();
    ASSERT_NE(op, nullptr);
    ASSERT_TRUE(op->hasEditorFlag());
    op->showEditor();
    auto* window = dynamic_cast<AOpEditor*>(op->getEditor());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getOperator(), op);
    EXPECT_TRUE(controller->isIdleView(window)) << "the open editor takes idle passes";
    op->showEditor();
    EXPECT_EQ(op->getEditor(), window) << "a second request opens no second window";
    // The pointer is used after the operator has dropped the window as its editor, so the test
    // takes its own reference first.
    window->retain();
    window->close();
    EXPECT_EQ(op->getEditor(), nullptr);
    EXPECT_FALSE(controller->isIdleView(window));
    EXPECT_EQ(count(effEditClose), 1);
    window->release();

    op->showEditor();
    auto* again = dynamic_cast<AOpEditor*>(op->getEditor());
    ASSERT_NE(again, nullptr);
    again->retain();
    op->release(); // the operator goes
    EXPECT_FALSE(desktop->containsWindow(again));
    // The log is not cleared between the two halves: one close came from the first window and one
    // from this one, making 2.
    EXPECT_EQ(count(effEditClose), 2);
    EXPECT_EQ(again->getOperator(), nullptr);
    again->release();
    EXPECT_EQ(count(effEditClose), 2);
    // The template is released after the instance created from it.
    native->release();
    AOperator::setEditorHooks({});
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::testing
