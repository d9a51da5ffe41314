/*
 * Runs an engine's options view in a modal dialog with OK and Cancel. The constructor frames and
 * centres the view, runModal chooses between the window loop and the headless service, and both
 * ways end in update, which informs the engine, writes the caller's flag and closes. For the
 * headless way a model walks the view tree once, lists its controls by name and turns a press into
 * the same update a button causes.
 */
#include "project/export/views/POptionDialog.h"

#include "foundation/object/FClass.h"
#include "platform/dialogs/ModalDialog.h"
#include "project/export/CoderEngine.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <string>
#include <vector>

namespace lumetra {

namespace {

// The dialog as the modal dialog service sees it: the named controls of the engine's view,
// and the OK and Cancel buttons by their tags.
class OptionDialogModel final : public dialogs::ModalDialogModel {
public:
    // The controls are collected here once and kept as plain pointers, so the view must be set
    // before and stay unchanged while the model lives.
    explicit OptionDialogModel(POptionDialog& dialog) : dialog_(dialog) { collect(dialog.getView()); }

    std::string getTitle() const override
    {
        const UView* view = dialog_.getView();
        return view ? view->getName().text() : "";
    }
    std::vector<std::string> getControlNames() const override
    {
        std::vector<std::string> names;
        for (const Named& named : controls_)
            names.push_back(named.name);
        return names;
    }
    bool hasControl(std::string_view name) const override { return find(name) != nullptr; }
    bool isEnabled(std::string_view name) const override
    {
        const UControl* control = find(name);
        return control && control->isEnabled();
    }
    double getValue(std::string_view name) const override
    {
        const UControl* control = find(name);
        return control && control->getValue() ? control->getValue()->getValue() : 0.0;
    }
    // The number is cut to an integer, so 2.9 becomes 2. Unknown names and disabled controls are
    // passed over.
    void setValue(std::string_view name, double value) override
    {
        UControl* control = find(name);
        if (control && control->isEnabled() && control->getValue())
            control->getValue()->changeValue(int32_t(value));
    }
    void press(int32_t tag) override
    {
        // A temporary value stands in for the button. It must be nonzero, since update does not
        // take a value of 0 as a press.
        auto* button = new UIntValue(0, 1);
        button->setTag(tag);
        button->setValue(1);
        dialog_.update(button, UValue::kHintChanged);
        button->release();
    }
    bool isClosed() const override { return dialog_.isClosed(); }

private:
    // A control without a name of its own is known by the label before it ("Year:" names
    // "Year").
    void collect(UView* view)
    {
        if (!view)
            return;
        if (auto* label = dynamic_cast<ULabel*>(view)) {
            label_ = label->getName().text();
            if (!label_.empty() && label_.back() == ':')
                label_.pop_back();
            return;
        }
        if (auto* control = dynamic_cast<UControl*>(view); control && control->getValue()) {
            std::string name = control->getName().isEmpty() ? label_ : control->getName().text();
            // A label serves only the next control with a value; a second nameless control after
            // it gets no name and is left out.
            label_.clear();
            if (!name.empty())
                controls_.push_back({control, std::move(name)});
        }
        std::vector<UView*> children;
        view->getChildren(children);
        for (UView* child : children)
            collect(child);
    }
    // When two controls share a name, the first in tree order is found.
    UControl* find(std::string_view name) const
    {
        for (const Named& named : controls_)
            if (name == named.name)
                return named.control;
        return nullptr;
    }

    struct Named {
        UControl* control;
        std::string name;
    };
    POptionDialog& dialog_;
    std::vector<Named> controls_;
    std::string label_;
};

} // namespace

// At a margin of 8, a button row of 24 and buttons of 80, a view of 200 by 100 gets a frame of 216
// by 116 in a dialog of 232 by 164. A view only 100 wide would give a frame of 116, which the two
// buttons widen to 168, and the dialog becomes 184 wide.
POptionDialog::POptionDialog(UView* view, bool* result, CoderEngine* engine)
    : UModalDialog(URect(300, 200, 650, 600), kStyle, view ? view->getName().text() : ""), view_(view),
      result_(result), engine_(engine)
{
    UScheme* scheme = getScheme();
    const int32_t m = scheme ? scheme->getMetric(0) : 8;
    const int32_t buttonRow = scheme ? scheme->getMetric(1) : 24;
    const int32_t buttonWidth = scheme ? scheme->getMetric(2) : 80;
    // The view's frame grown by a margin on every side, at one margin from the corner, and
    // wide enough for the two buttons.
    URect content = view ? view->getFrame() : URect(0, 0, 0, 0);
    content.offset(-content.left, -content.top);
    content.right += 2 * m;
    content.bottom += 2 * m;
    content.offset(m, m);
    content.right = std::max(content.right, content.left + m + 2 * buttonWidth);
    setSize(UPoint(content.getWidth() + 2 * m, content.getHeight() + 3 * m + buttonRow));

    decoration_ = new UFrame(content, 2, nullptr);
    decoration_->setSizeMode(0xF00);
    addChild(decoration_);
    if (view) {
        const URect& inside = decoration_->getBounds();
        URect at = view->getFrame();
        // The view is moved to the middle of the frame whatever its own origin was, which matters
        // when the buttons made the frame wider than the view needs.
        at.offset(-at.left + (inside.getWidth() - at.getWidth()) / 2, -at.top + (inside.getHeight() - at.getHeight()) / 2);
        view->setFrame(at, false);
        decoration_->addChild(view);
    }
    addOkCancelButtons(kOkTag, kCancelTag);
}

// The view stays null until the subclass calls setView; without that the headless run finds no
// controls and has an empty title.
POptionDialog::POptionDialog(bool* result, CoderEngine* engine, const char* title)
    : UModalDialog(URect(300, 200, 650, 600), kStyle, title ? title : ""), result_(result), engine_(engine)
{
}

POptionDialog::~POptionDialog()
{
    if (engine_)
        if (UValue* button = engine_->getControlValue(CoderEngine::kOptionsButton))
            button->setEnabled(true);
}

bool POptionDialog::runModal()
{
    // Cleared at the start, so a dialog that was closed before can run again.
    closed_ = false;
    if (UController::getController())
        return UModalDialog::runModal();
    OptionDialogModel model(*this);
    dialogs::runModal(model);
    // True here says nothing about OK or Cancel; that answer is in the result flag.
    return true;
}

void POptionDialog::close()
{
    closed_ = true;
    UModalDialog::close();
}

void POptionDialog::update(CmObject* sender, int32_t hint)
{
    const auto* value = dynamic_cast<const UValue*>(sender);
    const int32_t tag = value ? value->getTag() : 0;
    // Anything but a nonzero OK or Cancel value is left to the base class, including such a
    // button's return to 0.
    if (!value || value->getValue() == 0 || (tag != kOkTag && tag != kCancelTag)) {
        UModalDialog::update(sender, hint);
        return;
    }
    // The engine handles the button while the dialog is still open and before the result is
    // written.
    if (engine_)
        engine_->update(sender, hint);
    if (result_)
        *result_ = tag == kOkTag;
    close();
}

void registerOptionDialogClasses() { registerClass<POptionDialog>(UModalDialog::classRecord(), nullptr); }

} // namespace lumetra
