#pragma once
// A window factory of window layouts: it recognises its windows, stores their state and
// reopens them from a stored state. Factories register with the window manager by their
// constructor and leave it in their destructor.

#include "foundation/object/FShared.h"

namespace lumetra {

class FAttributes;
class UWindow;

class UWindowFactory : public FShared {
    LUMETRA_DECLARE_CLASS(UWindowFactory, FShared)
public:
    UWindowFactory();
    UWindowFactory(const UWindowFactory& other);
    UWindowFactory& operator=(const UWindowFactory&) = delete;
    ~UWindowFactory() override;

    virtual const char* getFactoryId() const { return ""; }
    virtual bool isFactoryOf(UWindow*) { return false; }
    virtual bool acceptsWindow(UWindow*, CmObject*) { return false; }
    virtual UWindow* restoreWindowFromAttributes(FAttributes&, CmObject*) { return nullptr; }
    virtual bool saveWindowAttributes(UWindow*, FAttributes&, CmObject*) { return false; }
};

} // namespace lumetra
