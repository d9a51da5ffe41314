#pragma once
// MSEFactory: window layouts store and reopen sample editor windows under "PSampleEditor".
// An event's editor is stored as every time editor is (the event and its parents); a pool
// clip's editor is stored by its pool ("PoolID") and the clip's place among the pool's
// media ("ClipIndex"), marked "FromPool".

#include "editors/eventframework/MWindowFactory.h"

namespace lumetra {

class MSEFactory : public MTimeWindowFactory {
    LUMETRA_DECLARE_CLASS(MSEFactory, MTimeWindowFactory)
public:
    static constexpr const char* kFromPool = "FromPool";
    static constexpr const char* kPoolID = "PoolID";
    static constexpr const char* kClipIndex = "ClipIndex";

    explicit MSEFactory(const char* id = "PSampleEditor") : MTimeWindowFactory(id) {}
    CmObject* clone() const override { return new MSEFactory(*this); }

    bool saveWindowAttributes(UWindow* window, FAttributes& attributes, CmObject* model) override;
    UWindow* restoreWindowFromAttributes(FAttributes& attributes, CmObject* model) override;
};

void registerSampleEditorFactoryClasses();

} // namespace lumetra
