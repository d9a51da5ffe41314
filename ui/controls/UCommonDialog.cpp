/*
 * Builds small modal dialogs in code, runs them and hands back the answer. The prompts that build
 * a dialog put their fields in a frame above an OK and Cancel row, read them only when OK ended
 * the run, and release the dialog last because the fields go with it. A second kind of dialog
 * shows a check box for each control a model names: a click is written to the model, and then the
 * boxes are set from the model again. Two backends offer these dialogs to the dialogs service.
 */
#include "ui/controls/UCommonDialog.h"

#include <algorithm>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int32_t kFrameStyle = 3;
// Framed, and kept at the rect it is given (a text field otherwise sizes itself to its text).
constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;
constexpr int32_t kOrigin = 150;

// Margin, data field height and button height, in the order metricsOf fills them.
struct Metrics {
    int32_t m, h, b;
};

Metrics metricsOf(const UView& view)
{
    // One shared default scheme serves the views that have none of their own.
    static UScheme standard;
    UScheme* scheme = view.getScheme();
    UScheme& s = scheme ? *scheme : standard;
    return {s.getMetric(SchemeMetric::kMargin), s.getMetric(SchemeMetric::kDataFieldHeight),
            s.getMetric(SchemeMetric::kButtonHeight)};
}

// The frame that holds the fields, above the button row.
UFrame* addFieldFrame(UModalDialog& dialog, const Metrics& k)
{
    // The bottom leaves room for the buttons with a margin above and below them. With a margin of
    // 8 and buttons 20 high, a 250 by 100 dialog gets the frame (8, 8, 242, 64).
    auto* frame = new UFrame(URect(k.m, k.m, dialog.getWidth() - k.m, dialog.getHeight() - k.b - 2 * k.m),
                             kFrameStyle, nullptr);
    dialog.addChild(frame);
    return frame;
}

void focus(UCommonDialog& dialog, UView* view)
{
    // The controller is told as well as the dialog; when there is no controller, the dialog alone
    // records the view.
    if (UController* controller = UController::getController())
        controller->setFocusView(view);
    dialog.setFocusView(view);
}

// One field's rect, vertically centred in the frame.
URect centredRow(const UFrame& frame, const Metrics& k, int32_t right)
{
    // In the frame's own coordinates: a frame 56 high with a field of 20 puts the field at 18 to
    // 38.
    const int32_t y = (frame.getFrame().getHeight() - k.h) / 2;
    return URect(k.m, y, right, y + k.h);
}

// Runs the dialog with the idle pass as it was; true when OK ended it.
bool run(UCommonDialog& dialog)
{
    dialog.runModal();
    return dialog.isConfirmed();
}

} // namespace

UCommonDialog::UCommonDialog() : UCommonDialog(URect(kOrigin, kOrigin, 350, 300), "") {}

UCommonDialog::UCommonDialog(const URect& frame, const char* title) : UModalDialog(frame, kCommonStyle, title) {}

UCommonDialog::~UCommonDialog() = default;

void UCommonDialog::update(CmObject* sender, int32_t hint)
{
    // Only a value can carry an answer; other senders, and null, go to the base class. A value
    // with a tag other than OK or Cancel is ignored here and is not passed on.
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    // A button's value may report more than once for one press; only the first answers.
    if (answered_)
        return;
    if (value->getTag() == kOkTag) {
        // Set before close, so a report that arrives while the dialog is closing finds it already
        // answered.
        answered_ = true;
        confirmed_ = true;
        close();
    } else if (value->getTag() == kCancelTag) {
        answered_ = true;
        close();
    }
}

int32_t UCommonDialog::askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max)
{
    // Cancel gives 0, which looks the same as an entered 0. A caller that has to tell them apart
    // needs the overload that returns a bool.
    int32_t number = 0;
    return askNumber(title, label, initial, min, max, number) ? number : 0;
}

bool UCommonDialog::askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max,
                              int32_t& number)
{
    auto* dialog = new UCommonDialog(URect(kOrigin, kOrigin, kOrigin + 250, kOrigin + 100), title);
    const Metrics k = metricsOf(*dialog);
    UFrame* frame = addFieldFrame(*dialog, k);
    // The frame is two margins narrower than the dialog, so taking off three leaves one margin
    // between the box and the frame's right edge.
    auto* box = new UValueBox(centredRow(*frame, k, dialog->getWidth() - 3 * k.m), kFieldStyle, initial, min, max,
                              label, kNumberInset);
    frame->addChild(box);
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    focus(*dialog, box);
    const bool confirmed = run(*dialog);
    // On Cancel the caller's number is left untouched. The box is read before the release, which
    // may destroy it together with the dialog.
    if (confirmed)
        number = box->getIntValue();
    dialog->release();
    return confirmed;
}

bool UCommonDialog::askText(const char* title, const char* label, const char* initial, CmStr& text, bool hidden)
{
    auto* dialog = new UCommonDialog(URect(kOrigin, kOrigin, kOrigin + 350, kOrigin + 90), title);
    const Metrics k = metricsOf(*dialog);
    UFrame* frame = addFieldFrame(*dialog, k);
    const URect at = centredRow(*frame, k, dialog->getWidth() - 3 * k.m);
    UTextEdit* edit = hidden ? new UHiddenTextEdit(at, kFieldStyle, "", label, kTextInset)
                             : new UTextEdit(at, kFieldStyle, "", label, kTextInset);
    edit->setAlignment(UTextDisplay::kAlignLeft);
    // With a null initial text the field keeps the empty text it was built with.
    if (initial)
        edit->setText(initial);
    frame->addChild(edit);
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    focus(*dialog, edit);
    const bool confirmed = run(*dialog);
    if (confirmed) {
        // An open edit commits first.
        edit->getCell().endEdit();
        edit->getText(text);
    }
    dialog->release();
    return confirmed;
}

bool UCommonDialog::askText(const char* title, const char* label, CmStr& text)
{
    // The text is both the default and the result, and it changes only when the prompt is
    // confirmed. The call goes through whichever backend is installed; the toolkit's own calls the
    // overload with the hidden flag, not this one, so the two do not call each other in a circle.
    dialogs::TextPromptRequest request;
    request.title = title ? title : "";
    request.label = label ? label : "";
    request.defaultText = text.text() ? text.text() : "";
    const dialogs::TextPromptAnswer answer = dialogs::textPromptBackend().run(request);
    if (!answer.confirmed)
        return false;
    text = answer.text.c_str();
    return true;
}

bool UCommonDialog::askNameAndPassword(const char* title, const char* message, const char* initialName,
                                       const char* initialPassword, CmStr& name, CmStr& password)
{
    auto* dialog = new UCommonDialog(URect(kOrigin, kOrigin, kOrigin + 350, kOrigin + 100), title);
    const Metrics k = metricsOf(*dialog);
    // Must come before the frame is added, as the frame is measured from the dialog's size. With
    // margin 8 and fields and buttons 20 high the dialog becomes 136 high and its frame 92; the
    // rows start at 0, 28 and 56, and the last ends at 76.
    dialog->setSize(UPoint(350, 7 * k.m + k.b + 3 * k.h));
    UFrame* frame = addFieldFrame(*dialog, k);
    const int32_t right = dialog->getWidth() - 4 * k.m;
    const auto row = [&](int32_t top) { return URect(k.m, top, right, top + k.h); };
    // Without a message the first row stays empty and the two fields keep their places.
    if (message)
        frame->addChild(new ULabel(row(0), message, UTextDisplay::kAlignLeft, ULabel::kAutoSize));
    auto* nameEdit = new UTextEdit(row(k.h + k.m), kFieldStyle, "", tr("Name"), kTextInset);
    auto* passwordEdit = new UHiddenTextEdit(row(2 * k.h + 2 * k.m), kFieldStyle, "", tr("Password"), kTextInset);
    // The casts give both list elements one type, which a braced list in a range loop needs.
    for (UTextEdit* edit : {static_cast<UTextEdit*>(nameEdit), static_cast<UTextEdit*>(passwordEdit)}) {
        edit->setAlignment(UTextDisplay::kAlignLeft);
        frame->addChild(edit);
    }
    if (initialName)
        nameEdit->setText(initialName);
    if (initialPassword)
        passwordEdit->setText(initialPassword);
    dialog->addOkCancelButtons(kOkTag, kCancelTag);
    focus(*dialog, nameEdit);
    const bool confirmed = run(*dialog);
    if (confirmed) {
        // Either cell may hold the open edit, so both are ended before the texts are read.
        nameEdit->getCell().endEdit();
        passwordEdit->getCell().endEdit();
        nameEdit->getText(name);
        passwordEdit->getText(password);
    }
    // The password edit clears its text as it goes with the dialog.
    dialog->release();
    return confirmed;
}

dialogs::TextPromptAnswer ToolkitTextPrompts::run(const dialogs::TextPromptRequest& request)
{
    CmStr text;
    dialogs::TextPromptAnswer answer;
    answer.confirmed = UCommonDialog::askText(request.title.c_str(), request.label.c_str(),
                                              request.defaultText.c_str(), text, request.hidden);
    // When the prompt is cancelled the answer's text keeps its default.
    if (answer.confirmed)
        answer.text = text.text();
    return answer;
}

void installToolkitTextPrompts()
{
    // The service is handed a pointer, so the object is static and outlives this call; installing
    // twice passes the same object again.
    static ToolkitTextPrompts prompts;
    dialogs::setTextPromptBackend(&prompts);
}

// --- The modal dialog service's window --------------------------------------------------------

namespace {

constexpr int32_t kModelBoxWidth = 320;

} // namespace

// The model is kept by pointer and not owned, so it has to outlive the dialog's use of it. The
// first rectangle is provisional: the metrics come from the dialog's scheme, so the real size is
// set in the body.
UModelDialog::UModelDialog(dialogs::ModalDialogModel& model)
    : UModalDialog(URect(kOrigin, kOrigin, kOrigin + kModelBoxWidth + 40, kOrigin + 100), UCommonDialog::kCommonStyle,
                   model.getTitle().c_str()),
      model_(&model)
{
    const Metrics k = metricsOf(*this);
    static UScheme standard;
    UScheme* scheme = getScheme() ? getScheme() : &standard;
    // The taller of a check box and a data field, so either fits a row.
    const int32_t row = std::max(scheme->getMetric(SchemeMetric::kCheckBoxHeight), k.h);
    const std::vector<std::string> names = model.getControlNames();
    // Three names with rows of 20, a margin of 8 and buttons of 20 give 3 * 28 + 20 + 32 = 136.
    // The frame is then 92 high, and the last box ends at 84, one margin above its bottom edge.
    setSize(UPoint(kModelBoxWidth + 4 * k.m, int32_t(names.size()) * (row + k.m) + k.b + 4 * k.m));
    UFrame* frame = addFieldFrame(*this, k);
    int32_t top = k.m;
    for (size_t i = 0; i < names.size(); ++i) {
        auto* value = new UValue;
        auto* box = new UCheckBox(URect(k.m, top, k.m + kModelBoxWidth, top + row), value, tr(names[i].c_str()));
        // Gives up the reference that came from new, leaving the box to keep the value.
        value->release();
        // The tag encodes the position in boxes_, which update recovers by subtraction, so tags
        // and entries must stay in the same order.
        box->setOwner(this, kFirstBoxTag + int32_t(i));
        frame->addChild(box);
        // Stored under the model's name, not the translated label, so lookups do not depend on the
        // language.
        boxes_.emplace_back(names[i], box);
        top += row + k.m;
    }
    addOkCancelButtons(kOkTag, kCancelTag);
    refresh();
}

UCheckBox* UModelDialog::getCheckBox(std::string_view name) const
{
    for (const auto& [control, box] : boxes_)
        if (control == name)
            return box;
    return nullptr;
}

void UModelDialog::refresh()
{
    for (const auto& [name, box] : boxes_) {
        if (UValue* value = box->getValue()) {
            // A model value is a number, and anything but 0 shows as checked: 0.5 gives 1. A box
            // that already shows the right state is not set again.
            const int32_t shown = model_->getValue(name) != 0.0 ? 1 : 0;
            if (value->getValue() != shown)
                value->setValue(shown);
        }
        // Renewed on each pass, because a change to one control can enable or disable others in
        // the model.
        box->setEnabled(model_->isEnabled(name));
    }
}

void UModelDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!model_ || !value) {
        UModalDialog::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kOkTag || tag == kCancelTag) {
        // A button's value reports its press and its release: the press answers.
        if (value->getValue() == 0 || model_->isClosed())
            return;
        // The model decides whether the press ends the dialog. If it stays open, the boxes are
        // brought up to date and the dialog goes on.
        model_->press(tag == kOkTag ? dialogs::ModalDialogModel::kOK : dialogs::ModalDialogModel::kCancel);
        if (model_->isClosed())
            UModalDialog::close();
        else
            refresh();
        return;
    }
    // A tag below the first box wraps to a huge index, so the range test has to come before any
    // use of it.
    const size_t index = size_t(tag - kFirstBoxTag);
    if (tag < kFirstBoxTag || index >= boxes_.size()) {
        UModalDialog::update(sender, hint);
        return;
    }
    // Writes only a real difference. If a box just set from a model value of 0 or 1 reports back
    // here, the two agree and the model is not written again.
    if (double(value->getValue()) != model_->getValue(boxes_[index].first))
        model_->setValue(boxes_[index].first, value->getValue());
    refresh();
}

void UModelDialog::close()
{
    // Closing without an answer counts as Cancel, so the model does not remain open behind a
    // closed window. After OK it is already closed and gets no second press.
    if (model_ && !model_->isClosed())
        model_->press(dialogs::ModalDialogModel::kCancel);
    UModalDialog::close();
}

bool ToolkitModalDialogs::run(dialogs::ModalDialogModel& model)
{
    auto* dialog = new UModelDialog(model);
    dialog->runModal();
    dialog->release();
    // True whichever button ended the dialog; the answer itself is left in the model.
    return true;
}

void installToolkitModalDialogs()
{
    static ToolkitModalDialogs dialogs;
    dialogs::setModalDialogBackend(&dialogs);
}

void registerCommonDialogClasses()
{
    registerClass<UCommonDialog>(UModalDialog::classRecord(), &createDefaultInstance<UCommonDialog>);
}

} // namespace lumetra
