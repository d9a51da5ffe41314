#include "ui/controls/ULinkView.h"

#include "foundation/object/FClass.h"
#include "platform/ui/LinkOpener.h"
#include "ui/controls/UDecor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"

namespace lumetra {

ULinkView::ULinkView(const URect& frame, const char* title, const char* address) : UView(frame, nullptr)
{
    setAddress(address);
    label_ = new ULabel(URect(0, 0, frame.getWidth(), frame.getHeight()), title, 0x1, 0);
    UFont font = label_->getFont();
    font.addStyle(UFont::kUnderline);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        font.setColor(scheme->getColor(SchemeElement::kHyperlink));
    label_->setFont(font);
    addChild(label_);
}

ULinkView* ULinkView::create(const URect& frame, const char* title, const char* address)
{
    return new ULinkView(frame, title, address);
}

void ULinkView::setTitle(const char* title)
{
    label_->setName(title ? title : "");
    label_->invalidate(URect(0, 0, label_->getWidth(), label_->getHeight()));
}

bool ULinkView::onMouseDown(const UPoint&) { return ui::openLink(address_.text()); }

void ULinkView::setFrame(const URect& frame, bool invalidate)
{
    UView::setFrame(frame, invalidate);
    if (label_)
        label_->setFrame(URect(0, 0, frame.getWidth(), frame.getHeight()), invalidate);
}

void registerLinkViewClass() { registerClass<ULinkView>(UView::classRecord(), &createDefaultInstance<ULinkView>); }

} // namespace lumetra
