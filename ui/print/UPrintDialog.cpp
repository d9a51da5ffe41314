#include "ui/print/UPrintDialog.h"
#include "ui/windows/UController.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <vector>

namespace lumetra {

namespace {

const char* const kOutputs[] = {"PDF File", "PNG Pages", "Printer", nullptr};
const char* const kFieldNames[] = {"From", "To", "File"};
constexpr uint32_t kFieldStyle = 0x0001; // framed

std::string textOf(const UTextEdit* field)
{
    CmStr text;
    field->getText(text);
    return text.text();
}

// A page number as typed; `empty` when there is none.
int32_t pageOf(const std::string& text, int32_t empty)
{
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return empty;
    int32_t page = empty;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), page);
    (void)end;
    return ec == std::errc() && page >= 1 ? page : empty;
}

constexpr int32_t kTextInset = 3;     // the room a framed text keeps from its box, on each side
constexpr int32_t kLabelGap = 3;      // between a box and the name after it
constexpr int32_t kLeastChoice = 50;  // a box for short choices
constexpr int32_t kLeastPath = 240;   // room to type a path in
constexpr int32_t kDialogMargin = 10;

// Widens the field's box to its widest text (never below `least`), and its frame to the box
// and the name after it, so that neither is cut off.
void fitToTexts(UTextDisplay& field, const std::vector<std::string>& texts, int32_t least)
{
    const UFont font = field.getEffectiveFont();
    int32_t wanted = least;
    for (const std::string& text : texts)
        wanted = std::max(wanted, measureTextWidth(font, text.c_str()) + 2 * kTextInset);
    URect frame = field.getFrame();
    // Room first: the box is kept inside the frame.
    frame.right = frame.left + 2 * wanted + 100;
    field.setFrame(frame, false);
    field.setInset(wanted);
    // An option menu's arrow takes its share of the box.
    field.setInset(2 * wanted - field.getTextBox().getWidth());
    frame.right = frame.left + field.getLabelBox().right + kLabelGap +
                  measureTextWidth(field.getLabelFont(), field.getName().text()) + 1;
    field.setFrame(frame, false);
}

std::string defaultPath()
{
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/Print.pdf";
}

} // namespace

UPrintDialog::UPrintDialog() : UPrintDialog(dialogs::PrintDialogRequest{}) {}

UPrintDialog::UPrintDialog(const dialogs::PrintDialogRequest& request)
    : UModalDialog(URect(100, 100, 460, 280), kStyleReturnToDialog, "Print"), request_(request)
{
    const std::string texts[3] = {std::to_string(std::max(1, request.minPage)), "", defaultPath()};
    const URect rects[3] = {URect(10, 12, 170, 32), URect(190, 12, 350, 32), URect(10, 76, 350, 96)};
    for (size_t f = 0; f < 3; ++f) {
        values_[f] = new UStringValue(texts[f].c_str());
        fields_[f] = new UTextEdit(rects[f], kFieldStyle, values_[f], kFieldNames[f], 50);
        addChild(fields_[f]);
    }
    outputValue_ = new UStringListValue(kOutputs);
    outputMenu_ = new UOptionMenu(URect(10, 44, 350, 64), 0, outputValue_, "Output", 50);
    addChild(outputMenu_);
    printerValue_ = new UStringListValue(nullptr);
    for (const std::string& name : request.printers)
        printerValue_->appendString(name.c_str());
    printerValue_->setValue(0);
    printerMenu_ = new UOptionMenu(URect(10, 108, 350, 128), 0, printerValue_, "Printer", 50);
    addChild(printerMenu_);
    fitToTexts(*outputMenu_, std::vector<std::string>(kOutputs, kOutputs + 3), kLeastChoice);
    fitToTexts(*fields_[kPath], {texts[kPath]}, kLeastPath);
    fitToTexts(*printerMenu_, request.printers, kLeastChoice);
    int32_t width = getWidth();
    for (UView* field : {static_cast<UView*>(outputMenu_), static_cast<UView*>(fields_[kPath]),
                         static_cast<UView*>(printerMenu_)})
        width = std::max(width, field->getFrame().right + kDialogMargin);
    if (width != getWidth())
        setSize(UPoint(width, getHeight()));
    addOkCancelButtons(kOkTag, kCancelTag);
    setFocusView(fields_[kFrom]);
}

UPrintDialog::~UPrintDialog()
{
    for (UValue* value : values_)
        if (value)
            value->release();
    if (outputValue_)
        outputValue_->release();
    if (printerValue_)
        printerValue_->release();
}

void UPrintDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    const int32_t tag = value ? value->getTag() : 0;
    if (value && (tag == kOkTag || tag == kCancelTag)) {
        if (result_ != 0)
            return; // a button may report more than once for one press
        result_ = tag == kOkTag ? 1 : -1;
        for (UTextEdit* field : fields_)
            field->getCell().endEdit();
        close();
        return;
    }
    UModalDialog::update(sender, hint);
}

dialogs::PrintDialogAnswer UPrintDialog::answer() const
{
    dialogs::PrintDialogAnswer a;
    a.confirmed = result_ == 1;
    a.firstPage = pageOf(textOf(fields_[kFrom]), 1);
    a.lastPage = pageOf(textOf(fields_[kTo]), 9999);
    if (a.lastPage < a.firstPage)
        a.lastPage = a.firstPage;
    a.output = dialogs::PrintDialogAnswer::Output(std::clamp(outputValue_->getValue(), 0, 2));
    a.path = textOf(fields_[kPath]);
    const int32_t printer = printerValue_->getValue();
    if (printer >= 0 && printer < int32_t(request_.printers.size()))
        a.printer = request_.printers[size_t(printer)];
    return a;
}

dialogs::PrintDialogAnswer ToolkitPrintDialogs::run(const dialogs::PrintDialogRequest& request)
{
    auto* dialog = new UPrintDialog(request);
    // A print asked for from an idle pass (a print task's end) still serves the idle
    // receivers while the dialog is up, as the file dialog does.
    UController* controller = UController::getController();
    const bool idle = controller ? controller->blockIdle(false) : false;
    dialog->runModal();
    if (controller)
        controller->blockIdle(idle);
    dialogs::PrintDialogAnswer answer = dialog->answer();
    dialog->release();
    if (!answer.confirmed)
        return {};
    return answer;
}

void installToolkitPrintDialogs()
{
    static ToolkitPrintDialogs dialogs;
    dialogs::setPrintDialogBackend(&dialogs);
}

void registerPrintDialogClasses()
{
    registerClass<UPrintDialog>(UModalDialog::classRecord(), &createDefaultInstance<UPrintDialog>);
}

} // namespace lumetra
