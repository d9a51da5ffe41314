#pragma once
// A link: a left-aligned, underlined label in the scheme's hyperlink colour (colour 31)
// whose click hands its address to the desktop's link opener. An address the opener does
// not take (empty, or not a mail or web address) opens nothing.

#include "foundation/text/CmStr.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class ULabel;

class ULinkView : public UView {
    LUMETRA_DECLARE_CLASS(ULinkView, UView)
public:
    ULinkView() : ULinkView(URect(), nullptr, nullptr) {}
    ULinkView(const URect& frame, const char* title, const char* address);
    static ULinkView* create(const URect& frame, const char* title, const char* address);

    void setAddress(const char* address) { address_ = address ? address : ""; }
    const CmStr& getAddress() const { return address_; }
    void setTitle(const char* title);
    ULabel* getLabel() const { return label_; }

    // The address opened (true when the opener took it).
    bool onMouseDown(const UPoint& where) override;
    void setFrame(const URect& frame, bool invalidate) override;

private:
    ULabel* label_ = nullptr; // a child
    CmStr address_;
};

void registerLinkViewClass();

} // namespace lumetra
