#pragma once
// Start-up and shut-down hooks. Units register them in their registration functions; the
// application runs all start-up hooks once during its start and all shut-down hooks once
// when it goes away. Registration only places a hook: nothing runs before runAll.

#include "foundation/object/CmObject.h"

namespace lumetra {

class FInitializer : public CmObject {
    LUMETRA_DECLARE_CLASS(FInitializer, CmObject)
public:
    using Function = bool (*)();

    // A hook made by class name: no function and no name, in no list.
    FInitializer() = default;
    // Places the hook in the start-up list: directly after the first hook named
    // `predecessor`; else directly before the first hook that names this one as its
    // predecessor; else at the end. Hooks already placed never move. The texts are not
    // copied (they are literals).
    FInitializer(Function function, const char* name, const char* predecessor = nullptr);
    // A copy has the same fields and is in no list.
    FInitializer(const FInitializer& other);
    FInitializer& operator=(const FInitializer&) = delete;
    // Takes the hook out of the start-up list, so that no list refers to a destroyed hook.
    ~FInitializer() override;
    CmObject* clone() const override { return new FInitializer(*this); }

    const char* getName() const { return name_; }
    const char* getPredecessor() const { return predecessor_; }
    Function getFunction() const { return function_; }

    // Calls the hooks in list order and stops at the first that answers false; then drops
    // the list. Answers the last result, and true when there is no list (nothing
    // registered, or already run).
    static bool runAll();
    // Drops the list without running a hook (the application's start failed before the
    // hooks, and tests).
    static void dropAll();
    // The listed hooks in the order runAll would call them (0 and null without a list).
    static int32_t getHookCount();
    static const FInitializer* getHook(int32_t index);

private:
    const char* name_ = nullptr;
    const char* predecessor_ = nullptr;
    Function function_ = nullptr;
};

class FTerminator : public CmObject {
    LUMETRA_DECLARE_CLASS(FTerminator, CmObject)
public:
    using Function = bool (*)();

    // A hook made by class name: no function and no name, in no list.
    FTerminator() = default;
    // Appends the hook to the shut-down list.
    FTerminator(Function function, const char* name);
    // A copy has the same fields and is in no list.
    FTerminator(const FTerminator& other);
    FTerminator& operator=(const FTerminator&) = delete;
    ~FTerminator() override;
    CmObject* clone() const override { return new FTerminator(*this); }

    const char* getName() const { return name_; }
    Function getFunction() const { return function_; }

    // Calls every hook in registration order whatever they answer, then drops the list.
    // Answers the last result, and true when there is no list.
    static bool runAll();
    static void dropAll();
    static int32_t getHookCount();
    static const FTerminator* getHook(int32_t index);

private:
    const char* name_ = nullptr;
    Function function_ = nullptr;
};

} // namespace lumetra
