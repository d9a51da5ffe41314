#pragma once
// The input transformer of a MIDI track (and of the record and thru filter): four modules
// that change or drop incoming MIDI before it is recorded or passed through. The modules
// are the logical editor's; it installs the maker of their engine at start-up. A
// transformer made before that (or in a program without the logical editor) has no engine:
// every event passes, it is never active, and it stores an empty module list.

#include "foundation/object/CmObject.h"

#include <cstdint>

namespace lumetra {

class PMidiEvent;

// What the logical editor supplies: the modules, their values and their stored form.
class InputTransformerEngine {
public:
    virtual ~InputTransformerEngine() = default;
    // The thread that delivers MIDI input: 1 pass the event on (as changed), 2 drop it. No
    // lock, no allocation, no wait.
    virtual int32_t process(PMidiEvent& event) = 0;
    virtual bool isActive() const = 0;
    virtual bool write(FArchive& archive) = 0;
    virtual bool read(FArchive& archive) = 0;
    // A new engine with the same modules and states (the main thread).
    virtual InputTransformerEngine* copy(CmObject* owner) const = 0;
};
// Makes an engine whose changes the owner announces (the track inspector listens).
using InputTransformerMaker = InputTransformerEngine* (*)(CmObject* owner);

class InputTransformer : public CmObject {
    LUMETRA_DECLARE_CLASS(InputTransformer, CmObject)
public:
    InputTransformer();
    InputTransformer(const InputTransformer& other);
    InputTransformer& operator=(const InputTransformer& other);
    ~InputTransformer() override;
    // Its class answers only to its own name and CmObject: code that looks for devices or
    // MIDI effects by class does not find a transformer.
    CmObject* clone() const override { return new InputTransformer(*this); }

    static void setMaker(InputTransformerMaker maker);
    // How the logical editor's window layer opens a transformer's window, titled with the
    // text; installed with it.
    using WindowOpener = bool (*)(InputTransformer* transformer, const char* text);
    static void setWindowOpener(WindowOpener opener);
    // The transformer's window (the open one to the front); false without a window layer or
    // without modules.
    bool openWindow(const char* text);

    // 1: pass the event on (changed by the modules), 2: drop it.
    int32_t processEvent(PMidiEvent& event);
    bool isActive() const { return engine_ && engine_->isActive(); }
    InputTransformerEngine* getEngine() const { return engine_; }

    // int32 module count, then the modules (none without an engine).
    bool write(FArchive& archive) override;
    // A count of 0 (a transformer stored before it had modules) leaves the defaults.
    bool read(FArchive& archive) override;

private:
    // A transformer made before the maker was installed gets its engine when it is next
    // stored or read (the main thread), so that every transformer stores its modules.
    InputTransformerEngine* ensureEngine();

    InputTransformerEngine* engine_ = nullptr;
};

} // namespace lumetra
