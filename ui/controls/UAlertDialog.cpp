/*
 * Lays out a modal alert in its constructor, runs it and turns the pressed button into a number
 * from 1 to 3. The scheme's metrics and the measured text and button widths decide the size, and
 * message, check box and buttons are then placed from those figures. The controls report back
 * through update, which writes to the caller's result and flag, so both must outlive the dialog.
 * ToolkitAlerts::run meets this by keeping them in locals across runModal. A result of 0
 * afterwards means that no button answered.
 */
#include "ui/controls/UAlertDialog.h"

#include <algorithm>
#include <string>

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextLines.h"
#include "ui/controls/UTextView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

namespace lumetra {

namespace {

constexpr int32_t kMessageLimit = 1023;
constexpr int32_t kIconFont = 6;
constexpr int32_t kIconFontSize = 36;
constexpr int32_t kButtonPadding = 20;
constexpr int32_t kWrapInset = 10;
constexpr int32_t kFrameStyle = 3;
constexpr int32_t kPushButton = 0;
constexpr int32_t kPushButtonStyle = 1;


UScheme& schemeOf(const UView& view)
{
    if (UScheme* scheme = view.getScheme())
        return *scheme;
    static UScheme standard;
    return standard;
}

// Rounds up to a multiple of step: 53 with step 8 gives 60 / 8 = 7, then 56. A step of 0 or less
// returns the value as it is, which avoids a division by zero.
int32_t roundUp(int32_t value, int32_t step) { return step > 0 ? (value + step - 1) / step * step : value; }

// The message broken at its line breaks and again wherever a line is wider than the
// width, so the text view (which breaks only at line breaks) shows it wrapped.
std::string wrapped(const std::string& message, int32_t width, const UFont& font)
{
    std::string out;
    size_t start = 0;
    // The test is <= so that an empty message, or the empty piece after a final line break, still
    // takes one pass; start then becomes size + 1 and the loop ends.
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos)
            end = message.size();
        const std::string line = message.substr(start, end - start);
        UTextLines lines(line.c_str(), URect(0, 0, width, 0x7FFF), font);
        // An empty line may yield no pieces; the break is added here so that blank lines between
        // paragraphs stay.
        if (lines.getCount() == 0) {
            out += "\n";
        } else {
            for (int32_t i = 0; i < lines.getCount(); ++i)
                out.append(lines.lineAt(i)).append("\n");
        }
        start = end + 1;
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

// The starting rectangle is only provisional: size and position are replaced once the text is
// measured.
UAlert::UAlert(int32_t* result, const char* message, const char* first, const char* second, const char* third,
               bool* doNotAsk, const char* checkBoxText)
    : UModalDialog(URect(150, 150, 450, 300), kAlertStyle, UController::getAppName()),
      result_(result),
      message_(message ? message : ""),
      texts_{first ? first : tr("OK"), second, third},
      doNotAsk_(doNotAsk)
{
    UScheme& scheme = schemeOf(*this);
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t buttonHeight = scheme.getMetric(SchemeMetric::kButtonHeight);
    const int32_t checkBoxHeight = scheme.getMetric(SchemeMetric::kCheckBoxHeight);
    const UFont font = scheme.getFont(0);

    // The icon must read *result before it is cleared.
    addIcon(URect(m, m, m + kIconSize, m + kIconSize), result_ && *result_ != 0);
    if (result_)
        *result_ = 0;

    const std::string text = std::string(message_).substr(0, kMessageLimit);
    int32_t widest = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        widest = std::max(widest, measureTextWidth(font, text.substr(start, end - start).c_str()));
        start = end + 1;
    }
    // Short text narrows the alert, long text wraps at 450, and the button row can widen it
    // further. With margin 10 and text 200 wide, w is 230 (if the buttons need no more) and the
    // alert is 230 + 48 + 30 = 308 wide. measureButtons also fills widths_, which the button row
    // below reads.
    const int32_t w = std::max(std::min(widest + 3 * m, kMaxTextWidth), measureButtons());
    const int32_t h = std::max(measureWrappedHeight(text.c_str(), w - kWrapInset, font) + 3 * m, kIconSize);

    int32_t height = h + 3 * m + buttonHeight;
    if (doNotAsk_)
        height += m / 2 + checkBoxHeight;
    const int32_t width = w + kIconSize + 3 * m;
    // The size goes first, as placeOnDesktop centres the current frame.
    setSize(UPoint(width, height));
    setPosition(placeOnDesktop());

    const URect textFrame(2 * m + kIconSize, m, 2 * m + kIconSize + w, m + h);
    auto* frame = new UFrame(textFrame, kFrameStyle, nullptr);
    auto* view = new UTextView(URect(m, m, textFrame.getWidth(), textFrame.getHeight() - m),
                               wrapped(text, w - kWrapInset, font).c_str(), 1);
    view->setFont(font);
    frame->addChild(view);
    addChild(frame);

    if (doNotAsk_) {
        const int32_t top = textFrame.bottom + m / 2;
        auto* box = new UCheckBox(URect(textFrame.left, top, width - m, top + checkBoxHeight), nullptr,
                                  checkBoxText && *checkBoxText ? checkBoxText : tr(dialogs::kDoNotShowAgain));
        box->setOwner(this, kCheckBoxTag);
        addChild(box);
    }

    const int32_t top = height - m - buttonHeight;
    // The row is right-aligned by stepping back over each present button. With three buttons it
    // starts at w + 48 minus the sum of their widths, and since w is at least that sum, never left
    // of 48.
    int32_t left = width - m - widths_[0];
    if (texts_[1])
        left -= m + widths_[1];
    if (texts_[2])
        left -= m + widths_[2];
    UControl* firstButton = nullptr;
    for (int32_t i = 0; i < 3; ++i) {
        if (!texts_[i])
            continue;
        const URect at(left, top, left + widths_[i], top + buttonHeight);
        UView* view = scheme.createControl(kPushButton, at, kPushButtonStyle, nullptr, texts_[i]);
        auto* button = dynamic_cast<UControl*>(view);
        // The scheme may return no view or one that is not a UControl; the latter is released and
        // a plain UControl takes its place.
        if (!button) {
            if (view)
                view->release();
            button = new UControl(at, texts_[i], nullptr);
        }
        // Tags 1 to 3 become the answer and keep their position when the middle text is absent:
        // first and third give 1 and 3.
        button->setOwner(this, i + 1);
        addChild(button);
        if (!firstButton)
            firstButton = button;
        left += widths_[i] + m;
    }
    setDefaultButton(firstButton);
    setFocusView(firstButton);
}

UAlert::~UAlert() = default;

int32_t UAlert::measureButtons()
{
    UScheme& scheme = schemeOf(*this);
    const int32_t m = scheme.getMetric(SchemeMetric::kMargin);
    const int32_t least = scheme.getMetric(SchemeMetric::kButtonWidth);
    const UFont font = scheme.getFont(0);
    int32_t sum = 0;
    for (int32_t i = 0; i < 3; ++i) {
        widths_[i] = texts_[i] ? std::max(roundUp(measureTextWidth(font, texts_[i]) + kButtonPadding, m), least) : 0;
        sum += widths_[i];
    }
    return sum;
}

void UAlert::addIcon(const URect& rect, bool question)
{
    auto* frame = new UFrame(rect, kFrameStyle, nullptr);
    // A copy, so the changed size stays out of the scheme's own font.
    UFont font = schemeOf(*this).getFont(kIconFont);
    font.setSize(kIconFontSize);
    auto* label = new ULabel(URect(0, 0, rect.getWidth(), rect.getHeight()), question ? "?" : "!", 0, 0);
    label->setFont(font);
    frame->addChild(label);
    addChild(frame);
}

UPoint UAlert::placeOnDesktop() const
{
    URect frame = getFrame();
    UDesktop::centerRect(frame);
    return UPoint(frame.left, frame.top);
}

void UAlert::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    // The check box is handled first: its non-zero value would otherwise be taken as answer 4 and
    // close the alert.
    if (value->getTag() == kCheckBoxTag) {
        if (doNotAsk_)
            *doNotAsk_ = value->getValue() != 0;
        return;
    }
    if (value->getValue() != 0) {
        if (result_)
            *result_ = value->getTag();
        close();
    }
}

dialogs::AlertAnswer ToolkitAlerts::run(const dialogs::AlertRequest& request)
{
    dialogs::AlertAnswer answer;
    const auto text = [&](size_t i) { return i < request.buttons.size() ? request.buttons[i].c_str() : nullptr; };
    // The 1 only selects the question icon; the constructor sets it to 0, so a 0 after runModal
    // means no button was pressed.
    int32_t result = request.kind == dialogs::AlertKind::caution || request.hasCheckBox() ? 1 : 0;
    bool checked = false;
    UController* controller = UController::getController();
    if (controller)
        controller->deactivatePopupWindows();
    auto* alert = new UAlert(&result, request.message.c_str(), text(0), text(1), text(2),
                             request.hasCheckBox() ? &checked : nullptr, request.checkBoxText.c_str());
    const bool idle = controller ? controller->blockIdle(true) : false;
    alert->runModal();
    if (controller)
        controller->blockIdle(idle);
    alert->release();
    // Closed by a termination signal: the program ends, and what the question would change
    // is left as it is.
    const UApplication* application = UApplication::getApplication();
    if (result == 0 && application && application->terminationPending())
        return dialogs::safeAlertAnswer(request);
    answer.button = result;
    answer.checked = checked;
    return answer;
}

void installToolkitAlerts()
{
    // Static because the alert service is given its address.
    static ToolkitAlerts alerts;
    dialogs::setAlertBackend(&alerts);
}

void registerAlertClasses() { registerClass<UAlert>(UModalDialog::classRecord(), &createDefaultInstance<UAlert>); }

} // namespace lumetra
