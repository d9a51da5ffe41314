/*
 * Shows an audio process's settings in a modal window: the setup view on top, an options panel
 * that can be folded out below it, and the buttons at the bottom. The model holds the state and
 * makes the decisions. Control changes, idle messages and Escape are passed to it, after which
 * refresh copies its values back into the controls and closeIfDone ends the dialog if the model
 * has closed. Setup views come from makers registered by class name, and show ties the steps
 * together for one modal run. References matter throughout, since the panel moves between the
 * dialog and its container.
 */
#include "audio/processing/views/PAudioProcessDialog.h"

#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioSetup.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"
#include "ui/windows/UKeyCode.h"

#include <algorithm>
#include <string>
#include <utility>

namespace lumetra {

namespace {

constexpr int16_t kFollowAll = 0xF00;
constexpr int16_t kAttachRightBottom = 0xC00;
constexpr int16_t kAttachLeftBottom = 0x900;
constexpr int32_t kContainerStyle = 2;
constexpr int32_t kPanelStyle = 3;
constexpr int32_t kValueBoxStyle = 1;
constexpr int32_t kCheckBoxWidth = 150;
// The options panel sits this far below the setup view; the dialog grows by its height and this.
constexpr int32_t kPanelGap = 4;
// Serves as the maximum width and height in setSizeLimits, where just the minimum is meant to
// bind.
constexpr int32_t kNoLimit = 32767;

// These defaults stand when there is no current scheme; otherwise metricsOf replaces all five.
struct Metrics {
    int32_t margin = 8, buttonHeight = 24, buttonWidth = 80, rowStep = 20, checkBox = 18;
};

Metrics metricsOf(UScheme* scheme)
{
    Metrics m;
    if (scheme) {
        m.margin = scheme->getMetric(SchemeMetric::kMargin);
        m.buttonHeight = scheme->getMetric(SchemeMetric::kButtonHeight);
        m.buttonWidth = scheme->getMetric(SchemeMetric::kButtonWidth);
        m.rowStep = scheme->getMetric(SchemeMetric::kDataFieldHeight);
        m.checkBox = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    }
    return m;
}

Metrics currentMetrics() { return metricsOf(UScheme::getCurrentScheme()); }

// The table is created on first use, so a registration made during static initialisation finds it
// ready. Its order counts, because createSetupView takes the first base class that matches.
std::vector<std::pair<std::string, PAudioProcessDialog::SetupViewMaker>>& makers()
{
    static std::vector<std::pair<std::string, PAudioProcessDialog::SetupViewMaker>> table;
    return table;
}

// Must agree with the addRow calls in buildOptionsPanel, since the panel's height is computed from
// this count. Separate wet and dry mix, tail and crossfades give 2 + 1 + 2 = 5 rows; the coupled
// flag counts only together with the mix flag.
int32_t rowCount(int32_t options)
{
    int32_t rows = 0;
    if (options & PAudioProcess::kOptionMix)
        rows += (options & PAudioProcess::kOptionCoupledMix) ? 1 : 2;
    if (options & PAudioProcess::kOptionTail)
        rows += 1;
    if (options & PAudioProcess::kOptionCrossfades)
        rows += 2;
    return rows;
}

} // namespace

// The rectangle given to the base class is provisional; the real size is worked out below from the
// setup view, the buttons and the options. The layout is made for the folded state, and an
// expanded model unfolds the panel at the end.
PAudioProcessDialog::PAudioProcessDialog(UView* setupView, PAudioProcessDialogModel& model)
    : UModalDialog(URect(200, 200, 350, 400), kStyle, model.getTitle().c_str()), model_(&model),
      setupView_(setupView)
{
    setRunner(this);
    const Metrics m = currentMetrics();
    PAudioSetup* setup = model.getSetup();
    pluginEditor_ = setup && setup->isPluginEditor();
    // Zero stands for no panel at all: no width is reserved for it, panel_ is not built, and
    // toggleOptions then does nothing.
    const int32_t options = model.hasOptionsPanel() ? model.getOptions() : 0;
    const int32_t sw = setupView_ ? setupView_->getFrame().getWidth() : 0;
    const int32_t sh = setupView_ ? setupView_->getFrame().getHeight() : 0;
    // Has to be set before the setSize call below. That override compares the plug-in editor's
    // size with this one and returns when they match; otherwise it would go on to use container_,
    // which does not exist yet.
    setupSize_ = UPoint(sw, sh);
    // A plug-in editor fills the container edge to edge, while other setup views get a margin on
    // each side.
    const int32_t grow = pluginEditor_ ? 0 : m.margin;
    const bool wide = model.isWideLayout();
    const bool newVersion = model.hasControl("Create New Version");

    // The width: the setup view with its margins, room for two buttons a row (all four
    // in the wide layout) and for the option rows.
    int32_t width = std::max(sw + 2 * grow, 2 * m.buttonWidth + 3 * m.margin);
    // With the default metrics two buttons need 2 * 80 + 3 * 8 = 184 and four need 4 * 80 + 5 * 8
    // = 360.
    if (wide)
        width = std::max(width, 4 * m.buttonWidth + 5 * m.margin);
    if (options)
        width = std::max(width, kMinimumPanelWidth + 2 * m.margin);
    if (newVersion)
        width = std::max(width, kCheckBoxWidth + 2 * m.margin);
    const int32_t containerHeight = sh + 2 * grow;
    const int32_t buttonRows = wide ? 1 : 2;
    const int32_t checkRow = newVersion ? m.checkBox + m.margin : 0;
    // With the default metrics, an ordinary setup view 100 high gives a container of 116 and, with
    // two button rows and no check box, a height of 116 + 2 * 32 + 8 = 188. The lower buttons then
    // start at 156 and the upper ones at 124, one margin below the container.
    const int32_t height = containerHeight + checkRow + buttonRows * (m.buttonHeight + m.margin) + m.margin;
    setSize(UPoint(width, height));

    // The main container follows the dialog both ways; it holds the setup view and, when
    // shown, the options panel.
    if (pluginEditor_)
        container_ = new UView(URect(0, 0, width, containerHeight), nullptr);
    else
        container_ = new UFrame(URect(0, 0, width, containerHeight), kContainerStyle, nullptr);
    container_->setSizeMode(kFollowAll);
    if (setupView_) {
        URect at = setupView_->getFrame();
        at.moveTo(UPoint(grow, grow));
        setupView_->setFrame(at, false);
        container_->addChild(setupView_);
    }
    addChild(container_);

    if (options)
        buildOptionsPanel(width - 2 * m.margin);

    // The buttons from the right: " Process " and "Cancel" at the bottom, "Preview" and
    // "More..." above them (or all in one row).
    const int32_t bottom = height - m.margin - m.buttonHeight;
    const int32_t upper = wide ? bottom : bottom - m.buttonHeight - m.margin;
    int32_t right = width - m.margin;
    // Each call returns the next button's place and moves right one button and one margin to the
    // left. At a width of 184 the first spans 96 to 176 and the second 8 to 88, so the order of
    // the calls below is the order from right to left.
    const auto next = [&](int32_t top) {
        URect at(right - m.buttonWidth, top, right, top + m.buttonHeight);
        right -= m.buttonWidth + m.margin;
        return at;
    };
    addButton(next(bottom), PAudioProcessDialogModel::kTagProcess, kAttachRightBottom);
    addButton(next(bottom), PAudioProcessDialogModel::kTagCancel, kAttachRightBottom);
    // Two rows start again at the right edge; in the wide layout the remaining buttons continue to
    // the left of Cancel.
    if (!wide)
        right = width - m.margin;
    // Every process has the button; without a preview (the caller's flag) it stays disabled.
    PAudioWork* work = model.getWork();
    if (work && work->isA("PAudioProcess"))
        addButton(next(upper), PAudioProcessDialogModel::kTagPreview, kAttachRightBottom);
    if (model.hasControl("More..."))
        addButton(next(upper), PAudioProcessDialogModel::kTagMore, kAttachRightBottom);
    // The check box sits directly above the upper button row, in the space that checkRow added to
    // the height.
    if (newVersion) {
        const int32_t top = upper - m.margin - m.checkBox;
        auto* value = new UValue;
        value->setValue(model.getValue("Create New Version") != 0 ? 1 : 0);
        auto* box = new UCheckBox(URect(m.margin, top, m.margin + kCheckBoxWidth, top + m.checkBox), value,
                                  tr("Create New Version"));
        value->release();
        box->setOwner(this, PAudioProcessDialogModel::kTagNewVersion);
        box->setSizeMode(kAttachLeftBottom);
        addChild(box);
        track(PAudioProcessDialogModel::kTagNewVersion, box);
    }
    addHelpButton(model.getHelpTopic().c_str());

    // Done once the buttons and the check box are in place, because their positions were computed
    // for the folded height and their size modes have to carry them along when the window grows.
    if (model.isExpanded() && panel_)
        toggleOptions();
    refresh();
    // The preview's end is seen on the idle pass.
    if (model.hasControl("Preview")) {
        // The flag records that registration really happened, so the destructor removes the dialog
        // only if it was added.
        if (UController* controller = UController::getController()) {
            controller->addIdleReceiver(this);
            idleRegistered_ = true;
        }
    }
}

PAudioProcessDialog::~PAudioProcessDialog()
{
    if (idleRegistered_)
        if (UController* controller = UController::getController())
            controller->removeIdleReceiver(this);
    // Balances the retain made in track for each entry.
    for (const Control& c : controls_)
        c.control->release();
    // The container releases a panel it holds; one taken out is the dialog's.
    if (panel_ && !shownExpanded_)
        panel_->release();
}

// The scheme may supply its own button; if it returns nothing, or a view that is not a UControl, a
// plain control is used and the unsuitable view released. The tag set here is how update later
// recognises the button.
void PAudioProcessDialog::addButton(const URect& at, int32_t tag, uint32_t sizeMode)
{
    UScheme* scheme = getScheme();
    const std::string title = model_->getButtonTitle(tag);
    UView* view = scheme ? scheme->createControl(0, at, 0, nullptr, title.c_str()) : nullptr;
    auto* control = dynamic_cast<UControl*>(view);
    if (!control) {
        if (view)
            view->release();
        control = new UControl(at, title.c_str(), nullptr);
    }
    control->setSizeMode(int16_t(sizeMode));
    control->setOwner(this, tag);
    if (tag == PAudioProcessDialogModel::kTagProcess)
        setDefaultButton(control);
    addChild(control);
    track(tag, control);
}

// Adds one option line to the panel: an optional check box, a number box and a slider. top is both
// input and output and is left at the start of the next row. A switchTag of 0 means no check box,
// but its space is still kept so that the labels line up.
void PAudioProcessDialog::addRow(int32_t& top, int32_t width, const char* label, const char* unit, int32_t tag,
                                 int32_t switchTag, int32_t defaultValue)
{
    const Metrics m = currentMetrics();
    const bool percent = tag == PAudioProcessDialogModel::kTagWet || tag == PAudioProcessDialogModel::kTagDry;
    int32_t left = m.margin;
    if (switchTag) {
        auto* on = new UValue;
        // Centres the box in the row: with a row of 20 and a box of 18 it runs from top + 1 to top
        // + 19.
        auto* box = new UCheckBox(URect(left, top + (m.rowStep - m.checkBox) / 2, left + m.checkBox,
                                        top + (m.rowStep + m.checkBox) / 2),
                                  on, nullptr);
        on->release();
        box->setOwner(this, switchTag);
        panel_->addChild(box);
        track(switchTag, box);
    }
    left += m.checkBox + kPanelGap;
    // The number box and the slider share this one value, so moving either changes both. The
    // dialog is the owner of the value itself and hears of a change once, whichever control caused
    // it.
    auto* value = new UIntValue(0, percent ? 100 : PAudioProcessDialogModel::kMaxLength);
    value->setOwner(this, tag);
    // The box shows the label and the value, the slider the rest of the row.
    const int32_t boxRight = left + kRowInset + 2 * m.buttonWidth - kRowInset / 2;
    auto* number = new UValueBox(URect(left, top, boxRight, top + m.rowStep), kValueBoxStyle, value, tr(label),
                                 kRowInset);
    number->setUnit(unit);
    panel_->addChild(number);
    auto* slider = new USlider(URect(boxRight + kPanelGap, top, width - m.margin, top + m.rowStep), kRowSliderStyle,
                               value);
    slider->setDefaultValue(defaultValue);
    panel_->addChild(slider);
    value->release();
    // Tracking the slider alone is enough for refresh, which writes to the shared value.
    track(tag, slider);
    top += m.rowStep + kPanelGap;
}

void PAudioProcessDialog::buildOptionsPanel(int32_t width)
{
    const Metrics m = currentMetrics();
    const int32_t options = model_->getOptions();
    const int32_t rows = rowCount(options);
    // Five rows with the default metrics need 16 + 5 * 20 + 4 * 4 = 132. The last row ends at 8 +
    // 4 * 24 + 20 = 124, which leaves the lower margin of 8.
    const int32_t height = 2 * m.margin + rows * m.rowStep + (rows - 1) * kPanelGap;
    // The panel is created outside the container, so its reference belongs to the dialog until
    // toggleOptions adds it.
    panel_ = new UFrame(URect(0, 0, width, height), kPanelStyle, nullptr);
    int32_t top = m.margin;
    using Model = PAudioProcessDialogModel;
    if (options & PAudioProcess::kOptionMix) {
        // A coupled mix has a single slider under the wet tag; uncoupled, the dry part gets its
        // own, with a default of 0 against 100 for wet.
        const bool coupled = options & PAudioProcess::kOptionCoupledMix;
        addRow(top, width, coupled ? "Dry/Wet mix" : "Wet mix", "%", Model::kTagWet, 0, 100);
        if (!coupled)
            addRow(top, width, "Dry mix", "%", Model::kTagDry, 0, 0);
    }
    if (options & PAudioProcess::kOptionTail)
        addRow(top, width, "Tail", "ms", Model::kTagTail, Model::kTagTailSwitch, 0);
    if (options & PAudioProcess::kOptionCrossfades) {
        addRow(top, width, "Pre-CrossFade", "ms", Model::kTagPre, Model::kTagPreSwitch, 0);
        addRow(top, width, "Post-CrossFade", "ms", Model::kTagPost, Model::kTagPostSwitch, 0);
    }
}

// Works in the container's coordinates and from setupSize_, which must therefore be current. With
// a margin of 8 and a setup view 100 high the panel starts at 8 + 100 + 4 = 112.
void PAudioProcessDialog::placeOptionsPanel()
{
    if (!panel_)
        return;
    const Metrics m = currentMetrics();
    const int32_t grow = pluginEditor_ ? 0 : m.margin;
    URect at = panel_->getFrame();
    at.moveTo(UPoint(m.margin, grow + setupSize_.y + kPanelGap));
    panel_->setFrame(at, true);
}

// Folds the panel in or out and changes the window's height by the panel and its gap, 136 for a
// panel of 132. shownExpanded_ flips last, so the setSize calls in here still see the former
// state; it also tells the destructor who holds the panel's reference.
void PAudioProcessDialog::toggleOptions()
{
    if (!panel_)
        return;
    const int32_t by = panel_->getFrame().getHeight() + kPanelGap;
    UPoint size;
    getSize(size);
    if (!shownExpanded_) {
        setSize(UPoint(size.x, size.y + by));
        placeOptionsPanel();
        container_->addChild(panel_);
    } else {
        // Taken out, the panel's reference is the dialog's again.
        container_->removeChild(panel_);
        setSize(UPoint(size.x, size.y - by));
    }
    shownExpanded_ = !shownExpanded_;
    invalidateAll();
}

void PAudioProcessDialog::track(int32_t tag, UControl* control)
{
    // Held by the dialog too: the idle pass shows values in them wherever they are.
    control->retain();
    controls_.push_back({tag, control});
}

// Returns null for a tag whose control was not built, such as the tail slider of a process without
// that option. The reference stays with the dialog.
UControl* PAudioProcessDialog::getControl(int32_t tag) const
{
    for (const Control& c : controls_)
        if (c.tag == tag)
            return c.control;
    return nullptr;
}

// Copies the model's state into the controls and never the other way. It runs on every idle pass,
// so titles and the enabled state are written only when they differ.
void PAudioProcessDialog::refresh()
{
    if (!model_)
        return;
    using Model = PAudioProcessDialogModel;
    for (const Control& c : controls_) {
        UValue* value = c.control->getValue();
        switch (c.tag) {
        // These two keep the title and state they were built with.
        case Model::kTagProcess:
        case Model::kTagCancel:
            break;
        case Model::kTagPreview:
        case Model::kTagMore: {
            const std::string title = model_->getButtonTitle(c.tag);
            if (title != c.control->getName().text())
                c.control->setName(title.c_str());
            if (c.tag == Model::kTagPreview && value && value->isEnabled() != model_->isPreviewEnabled())
                c.control->setEnabled(model_->isPreviewEnabled());
            break;
        }
        default:
            // Shown without telling the dialog again (setValue does not reach the owner).
            if (value)
                value->setValue(model_->getTagValue(c.tag));
            break;
        }
    }
}

// Callers do this as their last step, after refresh, so nothing more is shown once the dialog has
// been told to close.
void PAudioProcessDialog::closeIfDone()
{
    if (model_ && model_->isClosed())
        close();
}

// Receives every change of a control's value. Anything without a UValue, the help button, and all
// changes after the model has been detached go to the base class.
void PAudioProcessDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!model_ || !value || value->getTag() == kHelpTag) {
        UModalDialog::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    using Model = PAudioProcessDialogModel;
    const bool button = tag == Model::kTagProcess || tag == Model::kTagCancel || tag == Model::kTagPreview ||
                        tag == Model::kTagMore;
    // A button's return to 0 is not a press; without this test one click would reach the model
    // twice.
    if (button && value->getValue() == 0)
        return;
    // The modifier keys apply to this one model call and are cleared right after it, so a later
    // call from the idle pass does not see them.
    if (UController* controller = UController::getController())
        model_->setModifiers(int32_t(controller->getLastModifiers()));
    model_->update(tag, button ? 0 : value->getValue());
    model_->setModifiers(0);
    // The model decides whether the options are open. Comparing the two states keeps the window
    // unchanged if the model did not switch.
    if (tag == Model::kTagMore && model_->isExpanded() != shownExpanded_)
        toggleOptions();
    // One change may alter other values in the model, so all controls are read again, including
    // the one just moved.
    refresh();
    closeIfDone();
}

bool PAudioProcessDialog::handleMessage(FMessage* message)
{
    if (message && model_ && message->isID(UController::kIdleMessage)) {
        model_->idle();
        refresh();
        closeIfDone();
        return true;
    }
    if (message && message->is("ValueTest")) {
        // Without a model or a setup the answer is false, the same as for a setup that returns -1.
        PAudioSetup* setup = model_ ? model_->getSetup() : nullptr;
        return setup && setup->valueTest() != -1;
    }
    return UModalDialog::handleMessage(message);
}

bool PAudioProcessDialog::onKeyDown(const UKeyCode& key)
{
    // The setup view gets each key first and can use Escape for itself; only an unused Escape
    // becomes a press of Cancel.
    if (setupView_ && setupView_->onKeyDown(key))
        return true;
    if (model_ && key.virtualKey == UKeyCode::kEscape) {
        model_->press(PAudioProcessDialogModel::kTagCancel);
        refresh();
        closeIfDone();
        return true;
    }
    return UModalDialog::onKeyDown(key);
}

// The model can keep the window open; once it has been detached, nothing holds the window back.
bool PAudioProcessDialog::canClose() { return !model_ || model_->mayClose(); }

// The base class resizes first, and only then is the setup view measured, since a plug-in editor
// may settle on a size of its own. Other setup views need no follow-up.
void PAudioProcessDialog::setSize(const UPoint& size)
{
    UModalDialog::setSize(size);
    if (!setupView_ || !pluginEditor_)
        return;
    const UPoint now(setupView_->getFrame().getWidth(), setupView_->getFrame().getHeight());
    if (now.x == setupSize_.x && now.y == setupSize_.y)
        return;
    // The editor chose another size: the panel goes below it and the window is at least
    // the editor and the panel (when shown) above the buttons.
    setupSize_ = now;
    // placeOptionsPanel reads setupSize_, so the new size had to be stored first. Storing it also
    // makes a nested setSize call find no difference and return.
    if (shownExpanded_)
        placeOptionsPanel();
    const Metrics m = currentMetrics();
    const int32_t panelHeight = shownExpanded_ && panel_ ? panel_->getFrame().getHeight() + kPanelGap : 0;
    // The height of the button area, which the container does not cover: 2 * 32 + 8 = 72 with two
    // rows and default metrics. The least window height is the editor, the panel if shown, and
    // this.
    const int32_t below = getHeight() - container_->getFrame().getHeight();
    setSizeLimits(URect(std::max(now.x, 2 * m.buttonWidth + 3 * m.margin), now.y + panelHeight + below, kNoLimit, kNoLimit));
}

// Registering a class again replaces its maker but keeps its place in the search order. A null
// maker leaves an entry that createSetupView skips.
void PAudioProcessDialog::registerSetupView(const char* workClass, SetupViewMaker maker)
{
    for (auto& entry : makers())
        if (entry.first == workClass) {
            entry.second = maker;
            return;
        }
    makers().emplace_back(workClass, maker);
}

// Among several base classes the one registered first wins, even if a closer one follows. Null
// means no setup view, which the constructor accepts and lays out with size zero.
UView* PAudioProcessDialog::createSetupView(PAudioWork& work, PAudioSetup* setup)
{
    if (!setup)
        return nullptr;
    // The nearest class first: the one the work is exactly, else the first it derives from.
    for (const auto& entry : makers())
        if (entry.second && entry.first == work.getClassName())
            return entry.second(work, *setup);
    for (const auto& entry : makers())
        if (entry.second && work.isA(entry.first.c_str()))
            return entry.second(work, *setup);
    return nullptr;
}

// Runs one dialog from creation to release; runModal returns when it has ended. Without a
// controller no window can be shown, so the model is cancelled and its caller still gets a result.
void PAudioProcessDialog::show(PAudioProcessDialogModel& model, PAudioSetup* setup, PAudioWork& work)
{
    UController* controller = UController::getController();
    if (!controller) {
        model.press(PAudioProcessDialogModel::kTagCancel);
        return;
    }
    controller->deactivatePopupWindows();
    auto* dialog = new PAudioProcessDialog(createSetupView(work, setup), model);
    dialog->runModal();
    // The model belongs to the caller, while the dialog may live past the release below if
    // something else still holds it. With the pointer cleared, late messages find no model and
    // fall through to the base class or do nothing.
    dialog->model_ = nullptr;
    dialog->release();
}

// Must run before a model wants to show itself, because this is what connects it to the dialog.
void installToolkitProcessDialogs() { PAudioProcessDialogModel::installFace(&PAudioProcessDialog::show); }

void registerProcessDialogClasses()
{
    registerClass<PAudioProcessDialog>(UModalDialog::classRecord(), &createDefaultInstance<PAudioProcessDialog>);
}

} // namespace lumetra
