#include "midi/setup/PMidiFilterPages.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "midi/setup/PControllerValue.h"
#include "midi/setup/PMidiSetup.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/UStringList.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

const URect kPageFrame(0, 0, 340, 360);

// The kinds in the order of the filter bits.
const char* const kKindTitles[7] = {"Note",       "Poly Pressure", "Controller", "Program Change",
                                    "Aftertouch", "Pitchbend",     "Sysex"};

// Where the page's groups and controls lie (each control in its group's coordinates).
constexpr int32_t kMargin = 8;
constexpr int32_t kGroupWidth = 158;
constexpr int32_t kTitleHeight = 18;
constexpr int32_t kRowHeight = 18;
constexpr int32_t kKindGroupHeight = kTitleHeight + 7 * kRowHeight + kMargin;
constexpr int32_t kLowerTop = kMargin + kKindGroupHeight + kMargin;
constexpr int32_t kChannelWidth = 34;
constexpr int32_t kChannelHeight = 20;
constexpr int32_t kChannelStep = 36;
constexpr int32_t kChannelRowStep = 24;
constexpr int32_t kChannelGroupHeight = kTitleHeight + 4 * kChannelRowStep + kMargin;
constexpr int32_t kButtonHeight = 20;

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

URect kindBoxFrame(int32_t row)
{
    const int32_t top = kTitleHeight + row * kRowHeight;
    return URect(kMargin, top, kGroupWidth - kMargin, top + kRowHeight - 2);
}

// Builds a page's controls through the scheme's control factory; a kind that nothing has
// registered yet gets a plain control of the same frame, bound to the same value.
class ControlMaker {
public:
    explicit ControlMaker(const UView& page) : scheme_(page.getScheme() ? page.getScheme() : &standard_) {}

    // A titled group box.
    UView* group(UView* parent, const URect& frame, const char* title)
    {
        auto* view = new UFrame(frame, kGroupStyle, UTranslator::instance().translate(title));
        parent->addChild(view);
        return view;
    }
    // The control is bound to the value (one more reference) and owned by the parent.
    UView* control(UView* parent, int32_t kind, const URect& frame, UValue* value, const char* title)
    {
        const URect at = inGroup(parent, frame);
        UView* view = kind >= 0 ? scheme_->createControl(kind, at, 0, value, title) : nullptr;
        if (!view && kind == kPlain)
            view = new UValueBox(at, UTextDisplay::kFramed | UTextDisplay::kFixedFrame, value, title, -1);
        if (!view)
            view = new UControl(at, title, value);
        parent->addChild(view);
        return view;
    }
    // The controller menu fills its row; the group's title names it.
    UView* menu(UView* parent, const URect& frame, UValue* value)
    {
        UView* view = new UOptionMenu(inGroup(parent, frame), UTextDisplay::kFramed | UTextDisplay::kFixedFrame, value,
                                      nullptr, -1);
        parent->addChild(view);
        return view;
    }

    static constexpr int32_t kPushButton = 0;
    static constexpr int32_t kCheckBox = 2;
    // A kind the scheme does not make: a value box.
    static constexpr int32_t kPlain = -1;

private:
    static constexpr int32_t kGroupStyle = 2;
    // The page's rects are in the group's frame; its children lie in its client area.
    static URect inGroup(const UView* group, URect frame)
    {
        frame.offset(-group->getBounds().left, -group->getBounds().top);
        return frame;
    }

    UScheme standard_;
    UScheme* scheme_;
};

void addKindBoxes(ControlMaker& make, UView* group, UValue* const* boxes)
{
    UTranslator& translator = UTranslator::instance();
    for (int32_t row = 0; row < 7; ++row)
        make.control(group, ControlMaker::kCheckBox, kindBoxFrame(row), boxes[row], translator.translate(kKindTitles[row]));
}

} // namespace

// --- PMidiFilterView -----------------------------------------------------------------

PMidiFilterView::PMidiFilterView()
    : UView(kPageFrame, "Filter"), controllerMenu_(new PControllerValue(0)), add_(makeBox(this, kAddTag)),
      remove_(makeBox(this, kRemoveTag))
{
    for (UValue*& box : kinds_)
        box = new UValue;
    for (UValue*& button : channels_)
        button = new UValue;

    ControlMaker make(*this);
    const int32_t right = kPageFrame.right - kMargin;
    groups_[0] = make.group(this, URect(kMargin, kMargin, kMargin + kGroupWidth, kMargin + kKindGroupHeight), "Record");
    groups_[1] = make.group(this, URect(right - kGroupWidth, kMargin, right, kMargin + kKindGroupHeight), "Thru");
    addKindBoxes(make, groups_[0], kinds_);
    addKindBoxes(make, groups_[1], kinds_ + 7);

    groups_[2] = make.group(this, URect(kMargin, kLowerTop, kMargin + kGroupWidth, kLowerTop + kChannelGroupHeight),
                            "Channels");
    for (int32_t channel = 0; channel < 16; ++channel) {
        const int32_t left = kMargin + (channel % 4) * kChannelStep;
        const int32_t top = kTitleHeight + (channel / 4) * kChannelRowStep;
        CmStr title;
        title.format("%d", int(channel + 1));
        make.control(groups_[2], ControlMaker::kPlain, URect(left, top, left + kChannelWidth, top + kChannelHeight),
                     channels_[channel], title.text());
    }

    groups_[3] = make.group(this, URect(right - kGroupWidth, kLowerTop, right, kPageFrame.bottom - kMargin), "Controller");
    const int32_t inner = kGroupWidth - kMargin;
    const int32_t half = kGroupWidth / 2;
    make.menu(groups_[3], URect(kMargin, kTitleHeight, inner, kTitleHeight + kButtonHeight), controllerMenu_);
    const int32_t buttonTop = kTitleHeight + kButtonHeight + kMargin / 2;
    make.control(groups_[3], ControlMaker::kPushButton,
                 URect(kMargin, buttonTop, half - kMargin / 4, buttonTop + kButtonHeight), add_,
                 UTranslator::instance().translate("Add"));
    make.control(groups_[3], ControlMaker::kPushButton, URect(half + kMargin / 4, buttonTop, inner, buttonTop + kButtonHeight),
                 remove_, standardWords::Remove.getText());
    // The filtered controllers, any number of them selected for "Remove".
    const int32_t listTop = buttonTop + kButtonHeight + kMargin / 2;
    const URect group = groups_[3]->getBounds();
    list_ = new UStringList(URect(kMargin, listTop, inner, group.getHeight() - kMargin),
                            UMatrixView::kRowSelection | UScrollView::kVerticalBar | UScrollView::kListBoxFrame, nullptr);
    groups_[3]->addChild(list_);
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

std::vector<CmStr> PMidiFilterView::getListedNames() const
{
    std::vector<CmStr> names;
    for (int32_t row = 0; row < list_->getCount(); ++row)
        names.push_back(list_->getItem(row));
    return names;
}

void PMidiFilterView::selectRow(int32_t row, bool selected)
{
    if (row < 0 || row >= list_->getCount())
        return;
    selected ? list_->selectRow(row) : list_->deselectRow(row);
}

void PMidiFilterView::fill(const PMidiFilterSetup& filter)
{
    for (int32_t bit = 0; bit < 14; ++bit)
        kinds_[bit]->setValue((filter.getFilterStates() >> bit) & 1);
    for (int32_t channel = 0; channel < 16; ++channel)
        channels_[channel]->setValue(filter.isChannelFiltered(channel) ? 1 : 0);
    listed_.clear();
    list_->removeAll();
    for (int32_t controller = 0; controller < PMidiFilterSetup::kControllerCount; ++controller)
        if (filter.isControllerFiltered(controller))
            appendRow(controller);
}

void PMidiFilterView::appendRow(int32_t controller)
{
    CmStr name;
    PControllerValue::textFor(controller, name);
    listed_.push_back(controller);
    list_->addItem(name.text());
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
    appendRow(controller);
}

void PMidiFilterView::removeSelected()
{
    for (size_t row = listed_.size(); row-- > 0;)
        if (list_->isRowSelected(int32_t(row))) {
            list_->deselectRow(int32_t(row));
            listed_.erase(listed_.begin() + ptrdiff_t(row));
            list_->removeItem(int32_t(row));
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
    ControlMaker make(*this);
    group_ = make.group(this, URect(kMargin, kMargin, kMargin + kGroupWidth, kMargin + kKindGroupHeight), "Filter");
    addKindBoxes(make, group_, kinds_);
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
