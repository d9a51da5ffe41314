#pragma once
// A named panel of the studio: the function that makes its view, the open view, and the
// window factory that lets window layouts close and reopen it by the maker's name.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/windows/UWindowFactory.h"

namespace lumetra {

class UView;
class UWindow;

class PPanelMaker : public UWindowFactory {
    LUMETRA_DECLARE_CLASS(PPanelMaker, UWindowFactory)
public:
    // Makes the panel's view (a window, a view that opens its own window, or a plain view
    // the studio puts into a document window); null when it makes none.
    using Factory = UView* (*)(int32_t cookie, PPanelMaker* maker, bool show);

    // Registers with the window manager (as every window factory does).
    PPanelMaker(const char* name = nullptr, int32_t cookie = 0, Factory factory = nullptr);
    ~PPanelMaker() override;
    PPanelMaker(const PPanelMaker&) = delete;
    PPanelMaker& operator=(const PPanelMaker&) = delete;

    const CmStr& getName() const { return name_; }
    int32_t getCookie() const { return cookie_; }
    Factory getFactory() const { return factory_; }
    UView* getView() const { return view_; }
    // Follows the view until it goes; null forgets it.
    void setView(UView* view);

    const char* getFactoryId() const override;
    // The maker's view, or a window whose first child is the maker's view.
    bool isFactoryOf(UWindow* window) const override;
    bool acceptsWindow(UWindow*, CmObject*) const override { return true; }
    // The open panel's window, else the studio opens the panel hidden.
    UWindow* createWindow(CmObject* context) override;

    // By name; against another kind of object, the object ordering.
    int32_t compare(const CmObject* other) const override;
    void update(CmObject* sender, int32_t hint) override;

private:
    CmStr name_;
    int32_t cookie_ = 0;
    UView* view_ = nullptr; // followed, not counted
    Factory factory_ = nullptr;
};

void registerPanelMakerClasses();

} // namespace lumetra
