#pragma once
// The common base of the objects that views show and edit: a counted object with a name
// that persists, a modified state that documents implement, and queries for a view and an
// icon. Views follow a model through its dependents; GModel itself announces nothing.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class UView;

class GModel : public FShared {
    LUMETRA_DECLARE_CLASS(GModel, FShared)
public:
    explicit GModel(const char* name = nullptr) : name_(name) {}
    // A copy of the name and a count of its own.
    GModel(const GModel& other) : FShared(other), name_(other.name_) {}
    GModel& operator=(const GModel&) = delete;

    CmObject* clone() const override { return new GModel(*this); }

    virtual void setModified() {}
    virtual bool isModified() const { return false; }
    virtual void clearModified() {}
    // A view that shows the model; the caller holds its reference. Null here.
    virtual UView* createView(int32_t kind);
    // Copies the text; tells nobody.
    virtual void setName(const char* name) { name_ = name; }
    virtual const CmStr& getName() const { return name_; }
    virtual const char* getTypeName() const { return getClassName(); }
    // A picture for the model (not retained); null here.
    virtual CmObject* getIcon() const { return nullptr; }

    // The name in the stored form of a text.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The string attribute "Name"; loading fails, keeping the name, when there is none.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    CmStr name_;
};

void registerModelClasses();

} // namespace lumetra
