/*
 * Builds a label inside a view and passes a click's link to a handler. One handler pointer serves
 * all link views; until setLinkHandler gives it a value, a mouse down falls through to the base
 * view. Cloning runs through create again, so a copy gets a label of its own.
 */
#include "ui/controls/ULinkView.h"

#include "foundation/object/FClass.h"
#include "ui/controls/UDecor.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UCursor.h"

#include <cstring>

namespace lumetra {

namespace {

ULinkHandler* gHandler = nullptr;

constexpr int32_t kLeftAligned = 1;
constexpr uint16_t kFollowAllEdges = 0xF00;

} // namespace

ULinkView::ULinkView(const URect& frame, const char* link) : UView(frame, nullptr) { setLink(link); }

ULinkView* ULinkView::create(const URect& frame, const char* text, const char* link)
{
    auto* label = new ULabel(URect(0, 0, frame.getWidth(), frame.getHeight()), text, kLeftAligned, ULabel::kAutoSize);
    UFont font = label->getFont();
    font.addStyle(UFont::kUnderline);
    if (UScheme* scheme = UScheme::getCurrentScheme())
        font.setColor(scheme->getColor(SchemeElement::kHyperlink));
    label->setFont(font);
    label->sizeToChildren(0, 0);
    auto* view = new ULinkView(frame, link);
    view->addChild(label);
    view->label_ = label;
    view->sizeToChildren(0, 0);
    // Set after both fittings, so that fitting the view to the label does not itself resize the
    // label.
    label->setSizeMode(kFollowAllEdges);
    return view;
}

CmObject* ULinkView::clone() const
{
    // A view built by the constructor alone has no label, and create would give the copy one.
    if (!label_)
        return new ULinkView(getFrame(), link_.text());
    ULinkView* copy = create(getFrame(), label_->getName().text(), link_.text());
    // create shrinks the view to its label, so the source's frame has to be put back.
    copy->setFrame(getFrame(), false);
    return copy;
}

void ULinkView::setName(const char* name)
{
    if (!label_)
        return;
    label_->setName(name ? name : "");
    label_->invalidate(URect(0, 0, label_->getWidth(), label_->getHeight()));
}

bool ULinkView::onMouseEnter(const UPoint&)
{
    setCursor(UCursor::getThemeCursor(kLinkCursor));
    return true;
}

bool ULinkView::onMouseDown(const UPoint& where)
{
    bool handed = false;
    if (gHandler && !link_.isEmpty()) {
        // The prefix is seven characters long, so the handler receives what follows the colon.
        const size_t prefix = std::strlen(kMailPrefix);
        if (std::strncmp(link_.text(), kMailPrefix, prefix) == 0)
            gHandler->mailto(link_.text() + prefix, nullptr, nullptr);
        else
            gHandler->openURL(link_.text());
        handed = true;
    }
    // The base view sees the click even when the link was handed over.
    return UView::onMouseDown(where) || handed;
}

void ULinkView::setLinkHandler(ULinkHandler* handler) { gHandler = handler; }

ULinkHandler* ULinkView::getLinkHandler() { return gHandler; }

void registerLinkViewClass() { registerClass<ULinkView>(UView::classRecord(), &createDefaultInstance<ULinkView>); }

} // namespace lumetra
