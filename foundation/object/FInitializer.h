#pragma once
// Start-up and shut-down hooks. Units register them in their registration functions; the
// application runs the start-up hooks during its start and the shut-down hooks when it goes
// away. Registration only places a hook: nothing runs before runAll or startProgram.
//
// A hook belongs to the process or to the program. A process hook registers what lives as
// long as the process (classes, commands, file types, preferences): it runs once, at the
// first start, and its shut-down hook once, when the process ends. A program hook makes what
// a program owns (its studio's devices, players and panels, the pictures its windows draw)
// and its shut-down hook takes that away: they run at every program's start (startProgram)
// and end (endProgram), so that a second program in the same process starts as whole as
// the first.

#include "foundation/object/CmObject.h"

namespace lumetra {

// Whom a hook belongs to (see above).
enum class FHookScope : uint8_t { kProcess, kProgram };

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
    FInitializer(Function function, const char* name, const char* predecessor = nullptr,
                 FHookScope scope = FHookScope::kProcess);
    // A copy has the same fields and is in no list.
    FInitializer(const FInitializer& other);
    FInitializer& operator=(const FInitializer&) = delete;
    // Takes the hook out of the start-up list, so that no list refers to a destroyed hook.
    ~FInitializer() override;
    CmObject* clone() const override { return new FInitializer(*this); }

    const char* getName() const { return name_; }
    const char* getPredecessor() const { return predecessor_; }
    Function getFunction() const { return function_; }
    FHookScope getScope() const { return scope_; }

    // Calls the hooks in list order and stops at the first that answers false; then drops
    // the list, keeping its program hooks for the next program's start. Answers the last
    // result, and true when there is no list (nothing registered, or already run).
    static bool runAll();
    // A program's start: the program hooks that an earlier run kept, again and in their
    // order, then runAll for the hooks not run yet. Stops at the first that answers false.
    // Where runAll ran program hooks outside any program, their shut-down hooks run first
    // (as at a program's end), so that nothing they made passes for this program's.
    static bool startProgram();
    // Drops the list and the kept program hooks without running a hook (tests).
    static void dropAll();
    // The listed hooks in the order runAll would call them (0 and null without a list).
    static int32_t getHookCount();
    static const FInitializer* getHook(int32_t index);

private:
    const char* name_ = nullptr;
    const char* predecessor_ = nullptr;
    Function function_ = nullptr;
    FHookScope scope_ = FHookScope::kProcess;
};

class FTerminator : public CmObject {
    LUMETRA_DECLARE_CLASS(FTerminator, CmObject)
public:
    using Function = bool (*)();

    // A hook made by class name: no function and no name, in no list.
    FTerminator() = default;
    // Appends the hook to the shut-down list.
    FTerminator(Function function, const char* name, FHookScope scope = FHookScope::kProcess);
    // A copy has the same fields and is in no list.
    FTerminator(const FTerminator& other);
    FTerminator& operator=(const FTerminator&) = delete;
    ~FTerminator() override;
    CmObject* clone() const override { return new FTerminator(*this); }

    const char* getName() const { return name_; }
    Function getFunction() const { return function_; }
    FHookScope getScope() const { return scope_; }

    // A program's end: calls its program hooks in registration order whatever they answer;
    // they stay for the next program's end. Only once after each startProgram: a program
    // that never started has nothing to undo. Answers the last result, true without one.
    static bool endProgram();
    // The process's end: calls its process hooks in registration order whatever they
    // answer, then drops them. Answers the last result, and true when there is none.
    static bool runAll();
    static void dropAll();
    static int32_t getHookCount();
    static const FTerminator* getHook(int32_t index);

private:
    const char* name_ = nullptr;
    Function function_ = nullptr;
    FHookScope scope_ = FHookScope::kProcess;
};

} // namespace lumetra
