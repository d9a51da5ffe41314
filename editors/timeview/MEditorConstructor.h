#pragma once
// Editor constructors: each knows which events it edits and how to open an editor window
// for them. The process-wide registry decides which constructor opens which edit contexts
// of a selection; editors take part only by registering a constructor at start-up.
// Constructors are plain objects without a reference count: release deletes them.

#include <cstdint>

#include "foundation/containers/CmArray.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/CmObject.h"

namespace lumetra {

class GEditUnitController;
class MEditContext;
class MEvent;

class MEditorConstructor : public CmObject {
    LUMETRA_DECLARE_CLASS(MEditorConstructor, CmObject)
public:
    MEditorConstructor() = default;
    CmObject* clone() const override { return nullptr; }

    virtual bool acceptsEvent(MEvent* event) = 0;
    // Appends every context of the list whose event this constructor accepts.
    virtual void collectContexts(const CmContainer& contexts, CmContainer& out);
    // Opens the editor for the contexts this constructor collected; windows are appended.
    virtual bool openEditor(const CmContainer& contexts, CmLinkedList& windows) = 0;
    virtual bool swallowsContexts(const CmContainer&) { return false; }
    virtual bool showExistingEditor(const CmContainer&) { return false; }

    // The registry owns the constructor from then on.
    static void addToRegistry(MEditorConstructor* constructor);
    // Opens editors for the contexts; handled contexts leave the list (whatever the
    // constructor's answer). True when the window list holds a window afterwards.
    static bool openEditors(CmContainer& contexts, CmLinkedList& windows, MEditorConstructor* preferred);
    // Every time editor constructor of the registry (a switchable one gives its default).
    static void collectTimeEditorConstructors(CmContainer& out);
    static CmArray& getRegistry();
    // Whether a switchable constructor of the registry has a member of that name (the
    // "Edit" actions that open one editor).
    static bool namesEditor(const char* name);
    // The start-up hook "MEditorConstructor": the registry owns its constructors.
    static bool startup();
    // Deletes every registered constructor (tests).
    static void resetForTesting();
};

class MEventEditorConstructor : public MEditorConstructor {
    LUMETRA_DECLARE_CLASS(MEventEditorConstructor, MEditorConstructor)
public:
    // The texts are not owned: they are the editors' static names.
    MEventEditorConstructor(const char* eventClass = nullptr, const char* controllerClass = nullptr)
        : eventClass_(eventClass), controllerClass_(controllerClass)
    {
    }
    bool acceptsEvent(MEvent* event) override;
    bool showExistingEditor(const CmContainer& contexts) override;
    const char* getEventClass() const { return eventClass_; }
    const char* getControllerClass() const { return controllerClass_; }

private:
    const char* eventClass_;
    const char* controllerClass_;
};

// Named alternatives of which one, the current default, does the work.
class MMultiEditorConstructor : public MEditorConstructor {
    LUMETRA_DECLARE_CLASS(MMultiEditorConstructor, MEditorConstructor)
public:
    MMultiEditorConstructor();
    ~MMultiEditorConstructor() override;
    // Clones of the members under copies of their names; the current and registered
    // defaults are the clones at the positions of this one's. Null when a member cannot be
    // cloned.
    CmObject* clone() const override;

    // Takes over the constructor.
    void addConstructor(MEditorConstructor* constructor, const char* name, bool isDefault);
    // By identity; false (nothing changes) for anything that is not a member.
    bool setDefault(MEditorConstructor* constructor);
    MEditorConstructor* findByName(const char* name) const;
    // Null for a non-member, "" for a member without a name.
    const char* getName(const MEditorConstructor* constructor) const;
    MEditorConstructor* getDefault() const { return current_; }
    MEditorConstructor* getRegisteredDefault() const { return registered_; }
    const CmLinkedList& getMembers() const { return members_; }

    bool acceptsEvent(MEvent*) override { return false; }
    void collectContexts(const CmContainer& contexts, CmContainer& out) override;
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;
    bool swallowsContexts(const CmContainer& contexts) override;

private:
    CmLinkedList members_; // owned
    CmLinkedList names_;   // owned, parallel to the members
    MEditorConstructor* current_ = nullptr;
    MEditorConstructor* registered_ = nullptr;
};

void registerEditorConstructorClasses();
void registerEditorConstructorHook();

} // namespace lumetra
