/*
 * Runs the printer's page setup as a modal dialog: a paper choice, four margins typed in one of
 * four units, and a button for the smallest margins the format allows. The margins live in
 * UPrinter::margins() in hundredths of a millimetre and change there while the user works; the
 * dialog keeps them in points as well, beside the text last shown. The controls' values report to
 * update(), which passes their tags to hit(), and hit() reads the edited fields before it acts.
 * UPageSetupDialog::run() restores the margins on Cancel and hands the format over only on OK.
 */
#include "ui/print/UPageSetupDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UKeyCode.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace lumetra {

namespace pagesetup {

namespace {
constexpr double kInch = UPrinter::kInchPerMillimetre;
} // namespace

// Hundredths of a millimetre to points, with the fraction kept: 1000 is 10 mm, about 28.35 points.
float pointsOfHundredths(int32_t hundredths) { return float(kInch * (double(hundredths) / 100) * 72); }

int32_t hundredthsOfPoints(int32_t points) { return int32_t(100 * (double(points) / 72 / kInch) + 0.5); }

// Units are 0 inches, 1 centimetres, 2 millimetres, 3 points; any other number shows inches. The
// field width pads short numbers, so 28.35 points in unit 1 give " 1.00 cm" with a leading blank,
// which pointsOfText() skips.
std::string textOfPoints(float points, int32_t unit)
{
    char text[64];
    const double p = points;
    switch (unit) {
    case 1: std::snprintf(text, sizeof text, "%5.2f cm", double(float(double(float(p / 72)) / kInch / 10))); break;
    case 2: std::snprintf(text, sizeof text, "%5.2f mm", double(float(double(float(p / 72)) / kInch))); break;
    case 3: std::snprintf(text, sizeof text, "%i pt", int(p + 0.5)); break;
    default: std::snprintf(text, sizeof text, "%6.3f in", double(float(p / 72))); break;
    }
    return std::string(text).substr(0, size_t(kMaxFieldText));
}

float pointsOfText(const std::string& text, int32_t unit)
{
    // As a user types it: leading blanks, an optional sign, the number, then anything
    // (the unit word). Never the user's locale.
    const char* at = text.c_str();
    const char* end = at + text.size();
    while (at < end && (*at == ' ' || *at == '\t'))
        ++at;
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (at < end && *at == '+')
        ++at;
    double v = 0;
    if (std::from_chars(at, end, v).ec != std::errc())
        v = 0;
    // std::from_chars also accepts "inf" and "nan"; these count as 0, like text without a number.
    if (!std::isfinite(v))
        v = 0;
    // The unit argument decides, not the word typed after the number: "10 mm" read in unit 3 is 10
    // points.
    switch (unit) {
    case 1: return float(double(float(10 * kInch * v)) * 72);
    case 2: return float(double(float(kInch * v)) * 72);
    case 3: return float(v);
    default: return float(v * 72);
    }
}

// The distance from the sheet's edge to the printable area on each side, in whole points and in
// field order: top, left, bottom, right. Each edge is rounded before the subtraction. At 300 dots
// per inch, a page top of 0 and a paper top of -75 give 0 - (-18) = 18.
std::array<int16_t, 4> minimumMargins(const print::PageFormat& format)
{
    const print::Rect page = format.adjustedPageRect(), paper = format.adjustedPaperRect();
    const double h = std::trunc(format.resolution.horizontal), v = std::trunc(format.resolution.vertical);
    auto x72 = [h](double x) { return double(int16_t(std::lround(x * 72 / h))); };
    auto y72 = [v](double y) { return double(int16_t(std::lround(y * 72 / v))); };
    return {int16_t(y72(page.top) - y72(paper.top)), int16_t(x72(page.left) - x72(paper.left)),
            int16_t(y72(paper.bottom) - y72(page.bottom)), int16_t(x72(paper.right) - x72(page.right))};
}

} // namespace pagesetup

namespace {

struct Paper {
    const char* name;
    double width, height;
    print::Orientation orientation;
};
// Landscape entries keep the portrait width and height, and only the orientation differs, so a
// match has to compare all three. The order is that of the menu, whose value is used as the index.
constexpr Paper kPapers[] = {
    {"A4", 595, 842, print::Orientation::portrait},
    {"A4, Landscape", 595, 842, print::Orientation::landscape},
    {"US Letter", 612, 792, print::Orientation::portrait},
    {"US Letter, Landscape", 612, 792, print::Orientation::landscape},
};
const char* const kPaperNames[] = {kPapers[0].name, kPapers[1].name, kPapers[2].name, kPapers[3].name, nullptr};
const char* const kFieldNames[] = {"Top", "Left", "Bottom", "Right"};
const char* const kUnitNames[] = {"Inches", "Centimetres", "Millimetres", "Points"};
// Tags double as item numbers in hit(): 1 to 4 are the margin fields, 5 to 8 the unit buttons, 9
// this button.
constexpr int32_t kMinimumItem = 9;
constexpr uint32_t kFieldStyle = 0x0001; // framed

// Sizes are compared exactly. A format that is not in the table selects entry 0 in the menu, while
// the dialog's format_ stays as given until a paper is chosen.
int32_t paperIndexOf(const print::PageFormat& f)
{
    for (int32_t i = 0; i < 4; ++i)
        if (kPapers[i].width == f.paperWidth && kPapers[i].height == f.paperHeight &&
            kPapers[i].orientation == f.orientation)
            return i;
    return 0;
}

} // namespace

// One unit for the whole process, so the next dialog opens with the last one chosen. It is written
// as soon as a unit button is hit, and Cancel does not take it back.
int32_t& UPageSetupDialog::marginUnit()
{
    static int32_t unit = 0;
    return unit;
}

UPageSetupDialog::UPageSetupDialog() : UPageSetupDialog(print::PageFormat{}) {}

UPageSetupDialog::UPageSetupDialog(const print::PageFormat& format)
    : UModalDialog(URect(100, 100, 440, 320), kStyleReturnToDialog, "Page Setup"), format_(format)
{
    unit_ = marginUnit();
    paperValue_ = new UStringListValue(kPaperNames);
    // Set before the dialog becomes the owner, so the initial choice is not reported as a hit
    // while the fields do not exist yet.
    paperValue_->setValue(paperIndexOf(format_));
    paperValue_->setOwner(this, kPaperTag);
    paperMenu_ = new UOptionMenu(URect(10, 12, 330, 32), 0, paperValue_, "Paper", 80);
    addChild(paperMenu_);
    for (int32_t f = 0; f < 4; ++f) {
        fieldValues_[size_t(f)] = new UStringValue("");
        fieldValues_[size_t(f)]->setOwner(this, f + 1);
        fields_[size_t(f)] =
            new UTextEdit(URect(10, 48 + 28 * f, 170, 68 + 28 * f), kFieldStyle, fieldValues_[size_t(f)], kFieldNames[f], 60);
        addChild(fields_[size_t(f)]);
        radioValues_[size_t(f)] = new UIntValue(0, 1);
        radioValues_[size_t(f)]->setOwner(this, f + 5);
        radios_[size_t(f)] = new URadioButton(URect(190, 48 + 22 * f, 330, 66 + 22 * f), radioValues_[size_t(f)], kUnitNames[f]);
        addChild(radios_[size_t(f)]);
    }
    minimumValue_ = new UIntValue(0, 1);
    minimumValue_->setOwner(this, kMinimumItem);
    minimum_ = new UTextButton(URect(190, 144, 330, 164), 0, minimumValue_, "Minimum Margins");
    addChild(minimum_);
    addOkCancelButtons(kOkTag, kCancelTag);

    // The init procedure: the minimum margins, the fields from the margins, the unit.
    minimum16_ = pagesetup::minimumMargins(format_);
    const URect& m = UPrinter::margins();
    const int32_t margins[4] = {m.top, m.left, m.bottom, m.right};
    for (int32_t f = 0; f < 4; ++f)
        points_[size_t(f)] = pagesetup::pointsOfHundredths(margins[f]);
    showMarginFields();
    updating_ = true;
    // A remembered unit outside 0 to 3 lights Inches, matching the default branch of
    // textOfPoints().
    for (int32_t r = 0; r < 4; ++r)
        radioValues_[size_t(r)]->setValue(r == (unit_ >= 0 && unit_ <= 3 ? unit_ : 0) ? 1 : 0);
    updating_ = false;
    setFocusView(fields_[0]);
}

// Each value loses its owner before it is released, so one that is still held elsewhere cannot
// report to a dialog being destroyed.
UPageSetupDialog::~UPageSetupDialog()
{
    for (UValue* value : fieldValues_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    for (UValue* value : radioValues_)
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
    for (UValue* value : {static_cast<UValue*>(minimumValue_), static_cast<UValue*>(paperValue_)})
        if (value) {
            value->setOwner(nullptr, 0);
            value->release();
        }
}

// Returns a reference into the process-wide margins: a write through it takes effect at once,
// before OK.
int32_t& UPageSetupDialog::marginOf(int32_t field) const
{
    URect& m = UPrinter::margins();
    switch (field) {
    case 0: return m.top;
    case 1: return m.left;
    case 2: return m.bottom;
    default: return m.right;
    }
}

std::string UPageSetupDialog::fieldText(int32_t index) const
{
    CmStr text;
    fields_[size_t(index)]->getText(text);
    // Cut to the same length as textOfPoints() cuts, so an untouched field compares equal to its
    // shown_ text.
    return std::string(text.text()).substr(0, size_t(pagesetup::kMaxFieldText));
}

void UPageSetupDialog::showMarginFields()
{
    // Setting the texts must not come back through update() as user hits; the flag makes update()
    // drop them.
    updating_ = true;
    for (int32_t f = 0; f < 4; ++f) {
        shown_[size_t(f)] = pagesetup::textOfPoints(points_[size_t(f)], unit_);
        fields_[size_t(f)]->setText(shown_[size_t(f)].c_str());
        fields_[size_t(f)]->invalidateAll();
    }
    updating_ = false;
}

void UPageSetupDialog::readMarginFields()
{
    for (int32_t f = 0; f < 4; ++f) {
        const std::string text = fieldText(f);
        // What the user left as shown keeps its margin to the hundredth: read back, it
        // would lose the fraction of a point.
        if (text == shown_[size_t(f)])
            continue;
        points_[size_t(f)] = pagesetup::pointsOfText(text, unit_);
        // The margin is stored from whole points while points_ keeps the fraction: "1" typed in
        // centimetres is 28.35 points, cut to 28, stored as 988.
        marginOf(f) = pagesetup::hundredthsOfPoints(int32_t(points_[size_t(f)]));
        // Remembering the text keeps the next read from converting it again.
        shown_[size_t(f)] = text;
    }
}

void UPageSetupDialog::hit(int32_t item)
{
    if (item <= 0)
        return;
    // Has to come before any change of unit_, because the texts are still written in the old unit.
    readMarginFields();
    if (item == kMinimumItem) {
        minimum16_ = pagesetup::minimumMargins(format_);
        for (int32_t f = 0; f < 4; ++f) {
            marginOf(f) = pagesetup::hundredthsOfPoints(minimum16_[size_t(f)]);
            // Field and margin both take the minimum: 18 points show as 18 and are stored as 635
            // hundredths of a millimetre.
            points_[size_t(f)] = minimum16_[size_t(f)];
        }
        minimum_->setEnabled(false);
        showMarginFields();
    } else if (item >= 5 && item <= 8) {
        updating_ = true;
        // Makes the unit buttons exclusive: hitting item 6 sets the second value to 1 and the
        // others to 0.
        for (int32_t r = 0; r < 4; ++r)
            radioValues_[size_t(r)]->setValue(r + 5 == item ? 1 : 0);
        updating_ = false;
        if (item - 5 != unit_) {
            unit_ = item - 5;
            marginUnit() = unit_;
            showMarginFields();
        }
    } else if (item >= 1 && item <= 4) {
        const int32_t f = item - 1;
        // The sheet in points, as the margins are.
        const print::Rect paper = format_.adjustedPaperRect();
        const double width = (paper.right - paper.left) * 72 / format_.resolution.horizontal;
        const double height = (paper.bottom - paper.top) * 72 / format_.resolution.vertical;
        const auto& p = points_;
        // Opposite margins must leave some of the sheet between them. On a sheet 842 points high,
        // top 500 with bottom 400 fails, since 500 >= 442, and the field just edited goes to 0.
        // Both pairs are tested whichever field was hit.
        if (p[0] >= height - p[2] || p[1] >= width - p[3]) {
            points_[size_t(f)] = 0;
            marginOf(f) = 0;
            updating_ = true;
            shown_[size_t(f)] = pagesetup::textOfPoints(0, unit_);
            fields_[size_t(f)]->setText(shown_[size_t(f)].c_str());
            fields_[size_t(f)]->invalidateAll();
            updating_ = false;
        }
        if (points_[size_t(f)] != float(minimum16_[size_t(f)]))
            minimum_->setEnabled(true);
    } else if (item == kPaperTag) {
        applyPaperChoice();
    }
}

void UPageSetupDialog::applyPaperChoice()
{
    const int32_t index = std::clamp(paperValue_->getValue(), 0, 3);
    // Changed on a copy, so a format that fails isValid() leaves format_ as it was. The current
    // margins stay; only the minimum is worked out again.
    print::PageFormat changed = format_;
    changed.paperWidth = kPapers[index].width;
    changed.paperHeight = kPapers[index].height;
    changed.orientation = kPapers[index].orientation;
    if (changed.isValid())
        format_ = changed;
    minimum16_ = pagesetup::minimumMargins(format_);
}

void UPageSetupDialog::update(CmObject* sender, int32_t hint)
{
    auto* value = sender && sender->isA("UValue") ? static_cast<UValue*>(sender) : nullptr;
    if (!value || updating_) {
        if (!updating_)
            UModalDialog::update(sender, hint);
        return;
    }
    const int32_t tag = value->getTag();
    if (tag == kOkTag || tag == kCancelTag) {
        if (result_ != 0)
            return; // a button may report more than once for one press
        // 0 means still open, 1 confirmed, -1 cancelled.
        result_ = tag == kOkTag ? 1 : -1;
        // Edits in progress end before the dialog closes, since run() reads the field texts after
        // the modal loop.
        for (UTextEdit* field : fields_)
            field->getCell().endEdit();
        close();
        return;
    }
    // A radio button's value going to 0 is the group settling, not a hit.
    if (tag >= 5 && tag <= 8 && value->getValue() == 0)
        return;
    hit(tag);
}

bool UPageSetupDialog::run(print::PageFormat& format)
{
    // Hits write the process-wide margins directly, so Cancel needs this copy to undo them.
    const URect before = UPrinter::margins();
    auto* dialog = new UPageSetupDialog(format);
    dialog->runModal();
    const bool confirmed = dialog->isConfirmed();
    if (confirmed) {
        // Picks up text that no hit has read yet; the dialog must not be released before this.
        dialog->readMarginFields();
        format = dialog->getFormat();
    } else {
        // Cancel takes nothing over.
        UPrinter::margins() = before;
    }
    dialog->release();
    return confirmed;
}

void registerPageSetupDialog()
{
    registerClass<UPageSetupDialog>(UModalDialog::classRecord(), &createDefaultInstance<UPageSetupDialog>);
}

// The printer's page setup is this dialog over the process-wide page format.
bool UPrinter::pageSetup()
{
    // False covers three cases the caller cannot tell apart: no session, a format the session does
    // not validate, and Cancel.
    if (!session_)
        return false;
    // Held by reference, so OK in the dialog changes this format itself.
    print::PageFormat& format = ensurePageFormat();
    if (session_->validatePageFormat(format) != print::kNoError)
        return false;
    return UPageSetupDialog::run(format);
}

} // namespace lumetra
