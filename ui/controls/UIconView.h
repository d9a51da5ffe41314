#pragma once
// A small view that holds an icon over the scheme's raised bevel; subclasses draw the icon
// itself after the bevel.

#include "ui/windows/UView.h"

namespace lumetra {

class UBitmap;

class UIconView : public UView {
    LUMETRA_DECLARE_CLASS(UIconView, UView)
public:
    UIconView() = default;
    UIconView(const URect& frame, const char* name) : UView(frame, name) {}
    ~UIconView() override;

    // Borrowed.
    virtual UBitmap* getIcon() const { return icon_; }
    // Retains the new icon, releases the old.
    virtual void setIcon(UBitmap* icon);
    void draw(const URect& area) override;

private:
    UBitmap* icon_ = nullptr;
};

void registerIconViewClasses();

} // namespace lumetra
