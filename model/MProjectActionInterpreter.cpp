/*
 * Holds the process-wide list of interpreters and passes an action along it until one gives a
 * non-zero answer. Adding hands ownership to the list, and the shut-down hook ends it by deleting
 * the entries.
 */
#include "model/MProjectActionInterpreter.h"

#include "foundation/containers/ValueArray.h"
#include "foundation/object/FInitializer.h"

namespace lumetra {

namespace {

// Made on first use and never destroyed: the shut-down hook empties it.
ValueArray<MProjectActionInterpreter*>& interpreters()
{
    static auto* list = new ValueArray<MProjectActionInterpreter*>(0, 10);
    return *list;
}

} // namespace

MProjectActionInterpreter::~MProjectActionInterpreter() = default;

void projectActionInterpreterAdd(MProjectActionInterpreter* interpreter)
{
    // The caller has already given the pointer away, so an interpreter that the list fails to take
    // is deleted here instead of leaking.
    if (interpreter && !interpreters().add(interpreter))
        delete interpreter;
}

int32_t projectActionInterpretersAsk(CmObject* view, GAction* action, bool checkOnly)
{
    ValueArray<MProjectActionInterpreter*>& list = interpreters();
    for (int32_t i = 0; i < list.getCount(); ++i)
        if (const int32_t answer = list.at(i)->interpret(view, action, checkOnly))
            return answer;
    return 0;
}

int32_t projectActionInterpreterCount() { return interpreters().getCount(); }

void projectActionInterpretersDeleteAll()
{
    ValueArray<MProjectActionInterpreter*>& list = interpreters();
    for (int32_t i = 0; i < list.getCount(); ++i)
        delete list.at(i);
    // Emptied after the deletes, so a second call, say from a test and then at shut-down, finds
    // nothing to delete twice.
    list.removeAll();
}

void registerProjectActionInterpreterHooks()
{
    static FTerminator hook([] { return projectActionInterpretersDeleteAll(), true; }, "MProjectActionInterpreter");
}

} // namespace lumetra
