#include "ui/print/UPrintDialog.h"
#include "ui/windows/UController.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/windows/UDesktop.h"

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
// and the name after it, so that neither is cut off; but the frame never reaches past
// `rightmost` (the screen's room): a text wider than the box left then shows cut in the middle.
void fitToTexts(UTextDisplay& field, const std::vector<std::string>& texts, int32_t least, int32_t rightmost)
{
    const UFont font = field.getEffectiveFont();
    int32_t wanted = least;
    for (const std::string& text : texts)
        wanted = std::max(wanted, measureTextWidth(font, text.c_str()) + 2 * kTextInset);
    URect frame = field.getFrame();
    const int32_t nameWidth = kLabelGap + measureTextWidth(field.getLabelFont(), field.getName().text()) + 1;
    const auto place = [&](int32_t box) {
        // Room first: the box is kept inside the frame.
        frame.right = frame.left + 2 * box + 100;
        field.setFrame(frame, false);
        field.setInset(box);
        // An option menu's arrow takes its share of the box.
        field.setInset(2 * box - field.getTextBox().getWidth());
        frame.right = frame.left + field.getLabelBox().right + nameWidth;
        field.setFrame(frame, false);
    };
    place(wanted);
    if (frame.right > rightmost)
        place(std::max(kLeastChoice, wanted - (frame.right - rightmost)));
}

// A text as wide as `room` at most in the font: its head and its tail with "..." for what
// lies between them (a file's name and its folder's start both stay in sight).
std::string cutInTheMiddle(const std::string& text, const UFont& font, int32_t room)
{
    // A cut could split a two-byte character of the Japanese encoding: such texts stay whole.
    if (UFont::isJapanese() || measureTextWidth(font, text.c_str()) <= room)
        return text;
    static constexpr const char* kCut = "...";
    // Kept from both ends alike, the tail taking the odd character.
    for (size_t kept = text.size(); kept-- > 0;) {
        const size_t head = kept / 2, tail = kept - head;
        const std::string shown = text.substr(0, head) + kCut + text.substr(text.size() - tail);
        if (measureTextWidth(font, shown.c_str()) <= room)
            return shown;
    }
    return kCut;
}

// A field whose text, when wider than its box, shows cut in the middle; the whole text stays
// its value (and the path field's edit scrolls over it).
template <class Field>
class MiddleCut : public Field {
public:
    using Field::Field;
    void getShownText(CmStr& text) const override
    {
        Field::getShownText(text);
        const int32_t room = this->getTextBox().getWidth() - 2 * kTextInset;
        const std::string shown = cutInTheMiddle(text.text(), this->getEffectiveFont(), room);
        if (shown.size() != size_t(text.length()))
            text = shown.c_str();
    }
};

// Kept clear of each of the screen's edges: the centred dialog stands no nearer than 30 to
// the left one.
constexpr int32_t kScreenMargin = 20;

// The main screen's width; without a desktop, room for any text.
int32_t screenWidth()
{
    UController* controller = UController::getController();
    UDesktop* desktop = controller ? controller->getDesktop() : nullptr;
    URect screen;
    if (!desktop || !desktop->getScreenRect(desktop->getMainScreenIndex(), screen) || screen.getWidth() <= 0)
        return 1 << 20;
    return screen.getWidth();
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
        fields_[f] = f == kPath ? new MiddleCut<UTextEdit>(rects[f], kFieldStyle, values_[f], kFieldNames[f], 50)
                                : new UTextEdit(rects[f], kFieldStyle, values_[f], kFieldNames[f], 50);
        addChild(fields_[f]);
    }
    outputValue_ = new UStringListValue(kOutputs);
    outputMenu_ = new MiddleCut<UOptionMenu>(URect(10, 44, 350, 64), 0, outputValue_, "Output", 50);
    addChild(outputMenu_);
    printerValue_ = new UStringListValue(nullptr);
    for (const std::string& name : request.printers)
        printerValue_->appendString(name.c_str());
    printerValue_->setValue(0);
    printerMenu_ = new MiddleCut<UOptionMenu>(URect(10, 108, 350, 128), 0, printerValue_, "Printer", 50);
    addChild(printerMenu_);
    // As wide as the texts need, but no wider than the screen it is centred on.
    const int32_t rightmost = screenWidth() - 2 * kScreenMargin - kDialogMargin;
    fitToTexts(*outputMenu_, std::vector<std::string>(kOutputs, kOutputs + 3), kLeastChoice, rightmost);
    fitToTexts(*fields_[kPath], {texts[kPath]}, kLeastPath, rightmost);
    fitToTexts(*printerMenu_, request.printers, kLeastChoice, rightmost);
    int32_t width = getWidth();
    for (UView* field : {static_cast<UView*>(outputMenu_), static_cast<UView*>(fields_[kPath]),
                         static_cast<UView*>(printerMenu_)})
        width = std::max(width, field->getFrame().right + kDialogMargin);
    if (width != getWidth()) {
        setSize(UPoint(width, getHeight()));
        // Centred again at its new width, so that it stays on the screen.
        centerOnScreen();
    }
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
