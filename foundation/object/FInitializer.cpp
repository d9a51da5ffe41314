#include "foundation/object/FInitializer.h"

#include "foundation/object/FClass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace lumetra {

namespace {

bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// The lists only refer to the hooks. Each exists from its first registration until its
// run (or drop); registration and runs happen on the main thread, so there is no lock.
template <class Hook>
std::unique_ptr<std::vector<Hook*>>& hookList()
{
    static auto* list = new std::unique_ptr<std::vector<Hook*>>; // never destroyed
    return *list;
}

// The program hooks the first run placed, in the order it ran them: every later program's
// start runs them again. A hook is in this list or in the one above, never in both.
std::vector<FInitializer*>& programHooks()
{
    static auto* hooks = new std::vector<FInitializer*>; // never destroyed
    return *hooks;
}

template <class Hook>
std::vector<Hook*>& makeList()
{
    auto& list = hookList<Hook>();
    if (!list)
        list = std::make_unique<std::vector<Hook*>>();
    return *list;
}

template <class Hook>
void unlist(Hook* hook)
{
    auto& list = hookList<Hook>();
    if (list)
        std::erase(*list, hook);
}

// Between a program's start and its end: an end without a start (a program made and
// released without running) undoes nothing.
bool gProgramStarted = false;
// Program hooks ran outside any program (runAll without startProgram, as a test may call
// it): what they made belongs to no program until the next program's start ends it.
bool gProgramHooksLoose = false;

bool callHooks(const std::vector<FInitializer*>& hooks)
{
    bool result = true;
    for (FInitializer* hook : hooks) {
        result = hook->getFunction() ? hook->getFunction()() : true;
        if (!result)
            break;
    }
    return result;
}

template <class Hook>
int32_t countOf()
{
    const auto& list = hookList<Hook>();
    return list ? static_cast<int32_t>(list->size()) : 0;
}

template <class Hook>
const Hook* hookAt(int32_t index)
{
    const auto& list = hookList<Hook>();
    if (!list || index < 0 || index >= static_cast<int32_t>(list->size()))
        return nullptr;
    return (*list)[static_cast<size_t>(index)];
}

} // namespace

FInitializer::FInitializer(Function function, const char* name, const char* predecessor, FHookScope scope)
    : name_(name), predecessor_(predecessor), function_(function), scope_(scope)
{
    auto& list = makeList<FInitializer>();
    if (predecessor_) {
        const auto after = std::find_if(list.begin(), list.end(), [&](const FInitializer* hook) {
            return sameName(hook->name_, predecessor_);
        });
        if (after != list.end()) {
            list.insert(after + 1, this);
            return;
        }
    }
    const auto before = std::find_if(list.begin(), list.end(), [&](const FInitializer* hook) {
        return sameName(hook->predecessor_, name_);
    });
    list.insert(before, this);
}

FInitializer::FInitializer(const FInitializer& other)
    : CmObject(other),
      name_(other.name_),
      predecessor_(other.predecessor_),
      function_(other.function_),
      scope_(other.scope_)
{
}

FInitializer::~FInitializer()
{
    unlist(this);
    std::erase(programHooks(), this);
}

bool FInitializer::runAll()
{
    // The list is taken away first: a hook that registers another starts a new list,
    // which this run does not call.
    std::unique_ptr<std::vector<FInitializer*>> list = std::move(hookList<FInitializer>());
    if (!list)
        return true;
    // Kept whether they run or not: a start that failed leaves the next one the same hooks.
    for (FInitializer* hook : *list)
        if (hook->scope_ == FHookScope::kProgram) {
            programHooks().push_back(hook);
            gProgramHooksLoose = gProgramHooksLoose || !gProgramStarted;
        }
    return callHooks(*list);
}

bool FInitializer::startProgram()
{
    // A copy: a hook may register (or a test destroy) hooks while the list runs.
    const std::vector<FInitializer*> again = programHooks();
    // What program hooks made outside a program is not this program's (a plug-in list of
    // other folders, a studio's devices of no program): their shut-down hooks take it away
    // first, so that the program starts from what its own start makes.
    if (gProgramHooksLoose) {
        gProgramHooksLoose = false;
        gProgramStarted = true;
        FTerminator::endProgram();
    }
    gProgramStarted = true;
    return callHooks(again) && runAll();
}

void FInitializer::dropAll()
{
    hookList<FInitializer>().reset();
    programHooks().clear();
    gProgramHooksLoose = false;
}
int32_t FInitializer::getHookCount() { return countOf<FInitializer>(); }
const FInitializer* FInitializer::getHook(int32_t index) { return hookAt<FInitializer>(index); }

FTerminator::FTerminator(Function function, const char* name, FHookScope scope)
    : name_(name), function_(function), scope_(scope)
{
    makeList<FTerminator>().push_back(this);
}

FTerminator::FTerminator(const FTerminator& other)
    : CmObject(other), name_(other.name_), function_(other.function_), scope_(other.scope_)
{
}

FTerminator::~FTerminator() { unlist(this); }

bool FTerminator::endProgram()
{
    const auto& list = hookList<FTerminator>();
    if (!gProgramStarted || !list)
        return true;
    gProgramStarted = false;
    // A copy: a hook may register (or a test destroy) hooks while the list runs.
    std::vector<FTerminator*> program;
    for (FTerminator* hook : *list)
        if (hook->scope_ == FHookScope::kProgram)
            program.push_back(hook);
    bool result = true;
    for (FTerminator* hook : program)
        result = hook->function_ ? hook->function_() : true;
    return result;
}

bool FTerminator::runAll()
{
    auto& list = hookList<FTerminator>();
    if (!list)
        return true;
    // Taken out first: a hook that registers another leaves that one for a later run.
    std::vector<FTerminator*> process;
    std::erase_if(*list, [&](FTerminator* hook) {
        if (hook->scope_ == FHookScope::kProgram)
            return false;
        process.push_back(hook);
        return true;
    });
    bool result = true;
    for (FTerminator* hook : process)
        result = hook->function_ ? hook->function_() : true;
    return result;
}

void FTerminator::dropAll() { hookList<FTerminator>().reset(); }
int32_t FTerminator::getHookCount() { return countOf<FTerminator>(); }
const FTerminator* FTerminator::getHook(int32_t index) { return hookAt<FTerminator>(index); }

void registerHookClasses()
{
    registerClass<FInitializer>(CmObject::classRecord(), &createDefaultInstance<FInitializer>);
    registerClass<FTerminator>(CmObject::classRecord(), &createDefaultInstance<FTerminator>);
}

} // namespace lumetra
