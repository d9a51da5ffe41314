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

FInitializer::FInitializer(Function function, const char* name, const char* predecessor)
    : name_(name), predecessor_(predecessor), function_(function)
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
      function_(other.function_)
{
}

FInitializer::~FInitializer() { unlist(this); }

bool FInitializer::runAll()
{
    // The list is taken away first: a hook that registers another starts a new list,
    // which this run does not call.
    std::unique_ptr<std::vector<FInitializer*>> list = std::move(hookList<FInitializer>());
    if (!list)
        return true;
    bool result = true;
    for (size_t i = 0; i < list->size(); ++i) {
        FInitializer* hook = (*list)[i];
        result = hook->function_ ? hook->function_() : true;
        if (!result)
            break;
    }
    return result;
}

void FInitializer::dropAll() { hookList<FInitializer>().reset(); }
int32_t FInitializer::getHookCount() { return countOf<FInitializer>(); }
const FInitializer* FInitializer::getHook(int32_t index) { return hookAt<FInitializer>(index); }

FTerminator::FTerminator(Function function, const char* name) : name_(name), function_(function)
{
    makeList<FTerminator>().push_back(this);
}

FTerminator::FTerminator(const FTerminator& other)
    : CmObject(other), name_(other.name_), function_(other.function_)
{
}

FTerminator::~FTerminator() { unlist(this); }

bool FTerminator::runAll()
{
    std::unique_ptr<std::vector<FTerminator*>> list = std::move(hookList<FTerminator>());
    if (!list)
        return true;
    bool result = true;
    for (FTerminator* hook : *list)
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
