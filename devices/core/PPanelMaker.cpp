/*
 * Ties a named studio panel to the view that currently shows it. setView makes the maker a
 * dependent of that view, and update clears the pointer once the view reports that it is gone. The
 * window factory calls answer from the same pointer, so it must not outlive the view.
 */
#include "devices/core/PPanelMaker.h"

#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {
constexpr int32_t kGone = 2;
} // namespace

PPanelMaker::PPanelMaker(const char* name, int32_t cookie, Factory factory)
    : name_(name ? name : ""), cookie_(cookie), factory_(factory)
{
}

// Ends the dependency, so the view does not go on notifying a destroyed maker.
PPanelMaker::~PPanelMaker() { setView(nullptr); }

void PPanelMaker::setView(UView* view)
{
    if (view == view_)
        return;
    if (view_)
        view_->removeDependent(this);
    view_ = view;
    if (view_)
        view_->addDependent(this);
}

const char* PPanelMaker::getFactoryId() const { return name_.text(); }

bool PPanelMaker::isFactoryOf(UWindow* window) const
{
    if (!window || !view_)
        return false;
    // The view may itself be the window, hence the comparison as UView before the first child is
    // tried.
    return static_cast<UView*>(window) == view_ || window->getFirstChild() == view_;
}

UWindow* PPanelMaker::createWindow(CmObject*)
{
    if (view_)
        return view_->getWindow();
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->openPanel(this, false) : nullptr;
}

int32_t PPanelMaker::compare(const CmObject* other) const
{
    if (const auto* maker = dynamic_cast<const PPanelMaker*>(other))
        return name_.compare(maker->name_);
    return UWindowFactory::compare(other);
}

void PPanelMaker::update(CmObject* sender, int32_t hint)
{
    // Only the followed view's own end clears the pointer; any other notice goes on to the base
    // class.
    if (sender && sender == static_cast<CmObject*>(view_) && hint == kGone) {
        view_->removeDependent(this);
        view_ = nullptr;
        return;
    }
    UWindowFactory::update(sender, hint);
}

void registerPanelMakerClasses()
{
    // Makers are made by the studio with their factory function only.
    registerClass<PPanelMaker>(UWindowFactory::classRecord(), nullptr);
}

} // namespace lumetra
