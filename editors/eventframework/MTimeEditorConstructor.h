#pragma once
// The constructors that open time edit controllers: one editor window for the contexts of
// one kind of event, and the multi-part editor with one lane per part kind and track.

#include <typeinfo>

#include "editors/timeview/MEditorConstructor.h"

namespace lumetra {

class MTimeEditorConstructor : public MEventEditorConstructor {
    LUMETRA_DECLARE_CLASS(MTimeEditorConstructor, MEventEditorConstructor)
public:
    // A new edit unit for the contexts (the caller holds its reference), or null.
    using UnitFactory = GEditUnitController* (*)(const CmContainer& contexts);

    MTimeEditorConstructor(const char* eventClass = nullptr, UnitFactory factory = nullptr,
                           const char* controllerClass = nullptr)
        : MEventEditorConstructor(eventClass, controllerClass), factory_(factory)
    {
    }
    // The same static names and unit factory.
    CmObject* clone() const override
    {
        if (typeid(*this) != typeid(MTimeEditorConstructor))
            return nullptr;
        return new MTimeEditorConstructor(getEventClass(), factory_, getControllerClass());
    }
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;
    GEditUnitController* createUnit(const CmContainer& contexts) const;

private:
    UnitFactory factory_;
};

class MMultiPartEditorConstructor : public MEditorConstructor {
    LUMETRA_DECLARE_CLASS(MMultiPartEditorConstructor, MEditorConstructor)
public:
    static constexpr int32_t kWindowLeft = 80;
    static constexpr int32_t kWindowTop = 80;
    static constexpr int32_t kWindowRight = 500;
    static constexpr int32_t kWindowBottom = 310;

    // It holds nothing: a clone is a new instance.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(MMultiPartEditorConstructor) ? new MMultiPartEditorConstructor() : nullptr;
    }
    bool acceptsEvent(MEvent*) override { return false; }
    void collectContexts(const CmContainer& contexts, CmContainer& out) override;
    bool openEditor(const CmContainer& contexts, CmLinkedList& windows) override;
    // The units in the order of their tracks in the project's track list (folder tracks
    // count for the tracks inside them), within a track in constructor order. Each unit
    // is appended with one reference.
    static bool createEditUnits(const CmContainer& contexts, CmArray& units);
};

void registerTimeEditorConstructorClasses();

} // namespace lumetra
