#pragma once
// The project action interpreters: a process-wide list of objects that the project
// window's action handler asks, after its own actions, whether they handle an action. The
// list owns its interpreters; the shut-down hook "MProjectActionInterpreter" deletes them.

#include <cstdint>

namespace lumetra {

class CmObject;
class GAction;

class MProjectActionInterpreter {
public:
    virtual ~MProjectActionInterpreter();
    // 0: not handled; any other value: handled, and the handler's answer.
    virtual int32_t interpret(CmObject* view, GAction* action, bool checkOnly) = 0;
};

// Appends the interpreter; the list takes it over.
void projectActionInterpreterAdd(MProjectActionInterpreter* interpreter);
// Asks in the order of registration; the first non-zero answer, else 0.
int32_t projectActionInterpretersAsk(CmObject* view, GAction* action, bool checkOnly);
int32_t projectActionInterpreterCount();
// Deletes every registered interpreter (what the shut-down hook does; also for tests).
void projectActionInterpretersDeleteAll();

void registerProjectActionInterpreterHooks();

} // namespace lumetra
