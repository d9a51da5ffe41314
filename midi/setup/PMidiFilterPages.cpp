#include "midi/setup/PMidiFilterPages.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PMidiSetup.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UValue.h"

#include <algorithm>

namespace lumetra {

namespace {

const URect kPageFrame(0, 0, 340, 360);

UValue* makeBox(CmObject* owner, int32_t tag)
{
    auto* value = new UValue;
    value->setOwner(owner, tag);
    return value;
}

void releaseValue(UValue* value)
{
    value->setOwner(nullptr, 0);
    value->release();
}

} // namespace

// --- PMidiFilterView -----------------------------------------------------------------

PMidiFilterView::PMidiFilterView()
    : UView(kPageFrame, "Filter"), controllerMenu_(new UIntValue(0, PMidiFilterSetup::kControllerCount - 1)),
      add_(makeBox(this, kAddTag)), remove_(makeBox(this, kRemoveTag))
{
    for (UValue*& box : kinds_)
        box = new UValue;
    for (UValue*& button : channels_)
        button = new UValue;
}

PMidiFilterView::~PMidiFilterView()
{
    for (UValue* box : kinds_)
        box->release();
    for (UValue* button : channels_)
        button->release();
    controllerMenu_->release();
    releaseValue(add_);
    releaseValue(remove_);
}

void PMidiFilterView::selectRow(int32_t row, bool selected)
{
    if (row >= 0 && row < int32_t(selected_.size()))
        selected_[size_t(row)] = selected;
}

void PMidiFilterView::fill(const PMidiFilterSetup& filter)
{
    for (int32_t bit = 0; bit < 14; ++bit)
        kinds_[bit]->setValue((filter.getFilterStates() >> bit) & 1);
    for (int32_t channel = 0; channel < 16; ++channel)
        channels_[channel]->setValue(filter.isChannelFiltered(channel) ? 1 : 0);
    listed_.clear();
    for (int32_t controller = 0; controller < PMidiFilterSetup::kControllerCount; ++controller)
        if (filter.isControllerFiltered(controller))
            listed_.push_back(controller);
    selected_.assign(listed_.size(), false);
}

void PMidiFilterView::readInto(PMidiFilterSetup& filter) const
{
    int32_t states = 0;
    for (int32_t bit = 0; bit < 14; ++bit)
        if (kinds_[bit]->getValue() > 0)
            states |= 1 << bit;
    filter.setFilterStates(states);
    int32_t channels = 0;
    for (int32_t channel = 0; channel < 16; ++channel)
        if (channels_[channel]->getValue() > 0)
            channels |= 1 << channel;
    filter.setChannelStates(channels);
    CmBitSet& controllers = filter.getControllers();
    controllers.clearAll();
    for (int32_t controller : listed_)
        controllers.set(controller);
}

void PMidiFilterView::addController()
{
    const int32_t controller = controllerMenu_->getValue();
    if (std::find(listed_.begin(), listed_.end(), controller) != listed_.end())
        return;
    listed_.push_back(controller);
    selected_.push_back(false);
}

void PMidiFilterView::removeSelected()
{
    for (size_t row = listed_.size(); row-- > 0;)
        if (selected_[row]) {
            listed_.erase(listed_.begin() + ptrdiff_t(row));
            selected_.erase(selected_.begin() + ptrdiff_t(row));
        }
}

void PMidiFilterView::update(CmObject* sender, int32_t hint)
{
    if (sender == add_)
        addController();
    else if (sender == remove_)
        removeSelected();
    else
        UView::update(sender, hint);
}

// --- PMidiChaseFilterView ------------------------------------------------------------

PMidiChaseFilterView::PMidiChaseFilterView() : UView(kPageFrame, "Chase Events Filter")
{
    for (UValue*& box : kinds_)
        box = new UValue;
}

PMidiChaseFilterView::~PMidiChaseFilterView()
{
    for (UValue* box : kinds_)
        box->release();
}

void PMidiChaseFilterView::setStates(int32_t chaseStates)
{
    for (int32_t bit = 0; bit < 7; ++bit)
        kinds_[bit]->setValue((chaseStates >> bit) & 1);
}

int32_t PMidiChaseFilterView::getStates() const
{
    int32_t states = 0;
    for (int32_t bit = 0; bit < 7; ++bit)
        if (kinds_[bit]->getValue() > 0)
            states |= 1 << bit;
    return states;
}

void PMidiChaseFilterView::update(CmObject* sender, int32_t hint) { UView::update(sender, hint); }

// --- GMidiFilterPreference -----------------------------------------------------------

GMidiFilterPreference::GMidiFilterPreference() : GPreference("Filter") {}

GMidiFilterPreference::~GMidiFilterPreference() { closeEditor(); }

void GMidiFilterPreference::resetToDefault()
{
    if (view_)
        view_->fill(PMidiFilterSetup());
}

void GMidiFilterPreference::apply()
{
    if (view_)
        view_->readInto(PMidiSetup::get().getFilters());
}

CmObject* GMidiFilterPreference::createEditor(int32_t, int32_t, int32_t, int32_t)
{
    if (!view_) {
        view_ = new PMidiFilterView;
        view_->fill(PMidiSetup::get().getFilters());
    }
    return view_;
}

void GMidiFilterPreference::closeEditor()
{
    if (view_)
        view_->release();
    view_ = nullptr;
}

bool GMidiFilterPreference::getTitle(CmStr& text) const
{
    text = UTranslator::instance().translate("MIDI Setup");
    return true;
}

bool GMidiFilterPreference::saveAttributes(FAttributes& attributes)
{
    if (!view_)
        return PMidiSetup::get().getFilters().saveAttributes(attributes);
    PMidiFilterSetup page;
    view_->readInto(page);
    return page.saveAttributes(attributes);
}

bool GMidiFilterPreference::loadAttributes(FAttributes& attributes)
{
    if (!view_)
        return PMidiSetup::get().getFilters().loadAttributes(attributes);
    PMidiFilterSetup page;
    view_->readInto(page);
    page.loadAttributes(attributes);
    view_->fill(page);
    return true;
}

// --- GMidiChaseFilterPreference ------------------------------------------------------

GMidiChaseFilterPreference::GMidiChaseFilterPreference() : GPreference("Chase Events Filter") {}

GMidiChaseFilterPreference::~GMidiChaseFilterPreference() { closeEditor(); }

void GMidiChaseFilterPreference::resetToDefault()
{
    if (view_)
        view_->setStates(PMidiChaseFilterSetup::kDefaultChaseStates);
}

void GMidiChaseFilterPreference::apply()
{
    if (view_)
        PMidiSetup::get().getChaseFilters().setChaseStates(view_->getStates());
}

CmObject* GMidiChaseFilterPreference::createEditor(int32_t, int32_t, int32_t, int32_t)
{
    if (!view_) {
        view_ = new PMidiChaseFilterView;
        view_->setStates(PMidiSetup::get().getChaseFilters().getChaseStates());
    }
    return view_;
}

void GMidiChaseFilterPreference::closeEditor()
{
    if (view_)
        view_->release();
    view_ = nullptr;
}

bool GMidiChaseFilterPreference::getTitle(CmStr& text) const
{
    text = UTranslator::instance().translate("Chase Setup");
    return true;
}

bool GMidiChaseFilterPreference::saveAttributes(FAttributes& attributes)
{
    if (!view_)
        return PMidiSetup::get().getChaseFilters().saveAttributes(attributes);
    return attributes.setInt("chaseStates", view_->getStates());
}

bool GMidiChaseFilterPreference::loadAttributes(FAttributes& attributes)
{
    if (!view_)
        return PMidiSetup::get().getChaseFilters().loadAttributes(attributes);
    int32_t states = PMidiChaseFilterSetup::kDefaultChaseStates;
    attributes.getInt32("chaseStates", states);
    view_->setStates(states);
    return true;
}

void registerMidiFilterPageClasses()
{
    registerClass<PMidiFilterView>(UView::classRecord(), &createDefaultInstance<PMidiFilterView>);
    registerClass<PMidiChaseFilterView>(UView::classRecord(), &createDefaultInstance<PMidiChaseFilterView>);
    registerClass<GMidiFilterPreference>(GPreference::classRecord(), &createDefaultInstance<GMidiFilterPreference>);
    registerClass<GMidiChaseFilterPreference>(GPreference::classRecord(),
                                              &createDefaultInstance<GMidiChaseFilterPreference>);
}

} // namespace lumetra
