#include "mixer/ui/PPanelStrip.h"

#include <algorithm>

#include "devices/core/PStudio.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UFormLayouter.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindowManager.h"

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
    for (int32_t i = 0; studio_ && i < studio_->getPanelMakerCount(); ++i) {
        CmStr name;
        if (!studio_->getPanelMakerName(i, name))
            break;
        UTranslatedString title{name.text()};
        auto* button = new UTextButton(URect(0, 0, kButtonWidth, height), 0, nullptr, title.getText());
        // Wide enough for its title; the column then gives every button the widest one's width.
        button->sizeToChildren(0, 0);
        button->setFrame(URect(0, 0, button->getWidth(), height), false);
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
    // The new size may reach the window only once the server has resized it.
    setPosition(UPoint(desktop.right - area.getWidth(), desktop.top + kTopOffset));
    if (studio_)
        studio_->addDependent(this);
    show();
    // Showing puts it where a strip was left last; one wider than that strip (more or longer
    // titles) is kept inside the desktop's right edge.
    if (getPosition().x + area.getWidth() > desktop.right)
        setPosition(UPoint(desktop.right - area.getWidth(), getPosition().y));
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
        }
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getTag() >= kFirstTag) {
        if (PStudio* studio = PStudio::getStudio())
            studio->togglePanel(value->getTag() - kFirstTag);
        return;
    }
    UPanel::update(sender, hint);
}

// --- PPanelStripFactory -------------------------------------------------------------------

PPanelStripFactory* PPanelStripFactory::instance()
{
    static PPanelStripFactory* factory = new PPanelStripFactory();
    return factory;
}

bool PPanelStripFactory::isFactoryOf(UWindow* window) const
{
    return window && window->getClassInfo() == PPanelStrip::classRecord();
}

bool PPanelStripFactory::acceptsWindow(UWindow* window, CmObject*) const { return isFactoryOf(window); }

UWindow* PPanelStripFactory::createWindow(CmObject*)
{
    UDesktop* desktop = UDesktop::getDesktop();
    if (!desktop)
        return nullptr;
    if (UWindow* open = desktop->findWindowForModel("PPanelStrip", nullptr))
        return open;
    if (PStudio* studio = PStudio::getStudio())
        studio->showPanelStrip();
    return desktop->findWindowForModel("PPanelStrip", nullptr);
}

namespace {
UWindow* makePanelStrip() { return new PPanelStrip(); }
} // namespace

void registerPanelStripClasses()
{
    // No factory: a panel made by class name would open at once.
    registerClass<PPanelStrip>(UPanel::classRecord(), nullptr);
    registerClass<PPanelStripFactory>(UWindowFactory::classRecord(), nullptr);
    PStudio::setPanelStripMaker(&makePanelStrip);
    PPanelStripFactory::instance();
    // Each program's start: the window manager it works with lists the factory, also a
    // manager made after the factory was.
    static FInitializer hook(
        [] {
            PPanelStripFactory* factory = PPanelStripFactory::instance();
            UWindowManager* windows = UWindowManager::getInstance();
            if (!windows->findFactoryById(factory->getFactoryId()))
                windows->addFactory(factory);
            return true;
        },
        "PPanelStripFactory", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
