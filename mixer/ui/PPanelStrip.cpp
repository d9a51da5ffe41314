#include "mixer/ui/PPanelStrip.h"

#include <algorithm>

#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

constexpr int32_t kGone = 2;
constexpr int32_t kButtonHeightMetric = 1;
constexpr int32_t kFrameStyle = 2;

UTranslatedString tDevices{"Devices"};

} // namespace

PPanelStrip::PPanelStrip() : UPanel(URect(0, 400, 100, 800), kStyle, tDevices.getText())
{
    studio_ = PStudio::getStudio();
    column_ = new URowColumn(URect(0, 0, kButtonWidth, 0), URowColumn::kColumn);
    UScheme* scheme = getScheme();
    const int32_t height = scheme ? scheme->getMetric(kButtonHeightMetric) : 20;
    CmLinkedList buttons;
    buttons.setOwnershipMode(CmContainer::kModeNone);
    for (int32_t i = 0; studio_ && i < studio_->getPanelCount(); ++i) {
        CmStr name;
        if (!studio_->getPanelName(i, name))
            break;
        UTranslatedString title{name.text()};
        auto* button = new UTextButton(URect(0, 0, kButtonWidth, height), 0, nullptr, title.getText());
        button->getValue()->setOwner(this, kFirstTag + i);
        buttons.addLast(button);
    }
    equalizeWidths(buttons.newIterator(), column_, kButtonWidth);
    column_->setMargins(kMargin, kMargin, 0, 0);
    column_->sizeToChildren(kMargin, kMargin);
    const URect area(0, 0, column_->getWidth(), column_->getHeight());
    addChild(new UFrame(area, kFrameStyle, nullptr));
    addChild(column_);
    setSize(UPoint(area.getWidth(), area.getHeight()));
    const URect& desktop = UDesktop::getDesktopRect();
    setPosition(UPoint(desktop.right - getWidth(), desktop.top + kTopOffset));
    if (studio_)
        studio_->addDependent(this);
    show();
}

PPanelStrip::~PPanelStrip()
{
    if (studio_)
        studio_->removeDependent(this);
}

void PPanelStrip::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == static_cast<CmObject*>(studio_)) {
        if (hint == kGone) {
            studio_->removeDependent(this);
            studio_ = nullptr;
        } else if (hint == PStudio::kHintPanelsChanged) {
            // Built with the makers of its opening: the next opening lists the new ones.
            studio_->removeDependent(this);
            studio_ = nullptr;
            close();
        }
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getTag() >= kFirstTag) {
        if (PStudio* studio = PStudio::getStudio())
            studio->openPanel(value->getTag() - kFirstTag);
        return;
    }
    UPanel::update(sender, hint);
}

void registerPanelStripClasses()
{
    // No factory: a panel made by class name would open at once.
    registerClass<PPanelStrip>(UPanel::classRecord(), nullptr);
}

} // namespace lumetra
