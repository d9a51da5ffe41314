/*
 * Edits a working copy of a font description behind the text settings panel and sends it to the
 * front document window. The copy starts as the score's default font or the selected text's font.
 * From then on a changed control comes into update, which alters the copy, and reload writes the
 * copy back into the controls. A new selection reported by the status values replaces the copy,
 * and a change in the named font sets refills their list. The builder at the end creates the
 * controller first and then builds the panel's content from its values.
 */
#include "score/editor/ScoreTextSettings.h"

#include "foundation/containers/CmArray.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/UScoreView.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UValue.h"
#include "ui/skin/UIElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UWindow.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace lumetra {

namespace {

constexpr const char* kNone = "None";
// The row numbers of these lists are what reload sets and update reads, so their order is tied to
// the code there: in kFrames row 1 must stay Box and row 2 Oval. The closing null marks the end of
// the list.
constexpr const char* const kSizes[] = {"9", "10", "12", "14", "18", "24", "36", "48", "72", nullptr};
constexpr const char* const kFrames[] = {"None", "Box", "Oval", nullptr};
constexpr const char* const kMelismaStyles[] = {"Dotted Style", "Solid Style", nullptr};
constexpr const char* const kMelismaEnds[] = {"Plain", "Down", "Up", "Arrow", nullptr};
constexpr const char* const kPositions[] = {"Left", "Right", nullptr};
constexpr const char* const kAligns[] = {"Left", "Center", "Right", nullptr};
constexpr int32_t kFontSetFeature = 0x4;

struct Named {
    const char* name;
    int32_t tag;
};
// The constructor, the destructor and reload walk this table to own, release and enable the
// values. A new control needs a row here as well as a case in getValue; without the row its value
// would get no owner and would not be released.
constexpr Named kControls[] = {
    {"Apply", ScTextSettingsController::kApply},
    {"font set", ScTextSettingsController::kFontSet},
    {"font", ScTextSettingsController::kFont},
    {"size", ScTextSettingsController::kSize},
    {"size string", ScTextSettingsController::kSizeString},
    {"bold", ScTextSettingsController::kBold},
    {"underline", ScTextSettingsController::kUnderline},
    {"italic", ScTextSettingsController::kItalic},
    {"frame", ScTextSettingsController::kFrame},
    {"melisma style", ScTextSettingsController::kMelismaStyle},
    {"melisma end", ScTextSettingsController::kMelismaEnd},
    {"position", ScTextSettingsController::kPosition},
    {"align", ScTextSettingsController::kAlign},
};

// Gives null for an index outside the array and for an entry of another type. The index counts
// from 0, while the list on the panel has "None" in row 0, so row 3 is index 2.
ScNamedFontDesc* namedSetAt(int32_t index)
{
    CmArray& sets = namedFontSets();
    if (index < 0 || index >= sets.getCount())
        return nullptr;
    return dynamic_cast<ScNamedFontDesc*>(sets.at(index));
}

// The first of the bits that is set, by its position in `bits` (from 1); 0 for none.
int32_t firstSet(uint16_t style, std::initializer_list<uint16_t> bits)
{
    // Counting starts at 1 because 0 stands for the list's first row, the one with no bit set. A
    // style of 0x0800 tested against down, up and arrow gives 2, the row "Up". With two of the
    // bits set, the one named earlier wins.
    int32_t position = 1;
    for (uint16_t bit : bits) {
        if (style & bit)
            return position;
        ++position;
    }
    return 0;
}

} // namespace

// --- The controller ----------------------------------------------------------------------------

ScTextSettingsController::ScTextSettingsController(ScoreFrame* frame)
    : UDialogController(kDescriptionName), fontSet_(new UStringListValue()), font_(new UStringListValue()),
      size_(new UStringListValue(kSizes)), sizeString_(new UStringValue()), bold_(new UValue()), underline_(new UValue()),
      italic_(new UValue()), frameKind_(new UStringListValue(kFrames)), melismaStyle_(new UStringListValue(kMelismaStyles)),
      melismaEnd_(new UStringListValue(kMelismaEnds)), position_(new UStringListValue(kPositions)),
      align_(new UStringListValue(kAligns)), apply_(new UValue()), frame_(frame), description_(defaultScoreFont())
{
    // The lists are filled before the values get their owner, since update ignores a value this
    // controller does not own.
    fillFontSets();
    if (const ScFontTable* table = getScoreFontTable())
        for (int32_t i = 0; i < table->count(); ++i)
            font_->appendString(table->nameAt(i) ? table->nameAt(i) : "");
    for (const Named& control : kControls)
        getValue(control.name, 0)->setOwner(this, control.tag);
    // The result can be ignored here: without a described selection the description keeps the
    // default score font it was built with, and reload shows that.
    takeSelectedFont();
    reload();
    listen(true);
}

ScTextSettingsController::~ScTextSettingsController()
{
    // Listening ends first, so no report can reach the controller while its values are being
    // released.
    listen(false);
    for (const Named& control : kControls) {
        UValue* value = getValue(control.name, 0);
        value->setOwner(nullptr, 0);
        value->release();
    }
}

void ScTextSettingsController::listen(bool on)
{
    // The status values come from the frame's view, so without a frame or a view the controller
    // follows the named sets alone.
    ScStatusValues* status = on && frame_ && frame_->getView() ? frame_->getView()->getStatusValues() : nullptr;
    if (on) {
        if (status) {
            // The reference keeps the status values alive until the matching removeDependent, even
            // if the view lets go of them earlier.
            status->retain();
            status->addDependent(this);
        }
        status_ = status;
        namedFontSets().addDependent(this);
        return;
    }
    namedFontSets().removeDependent(this);
    if (status_) {
        status_->removeDependent(this);
        status_->release();
        status_ = nullptr;
    }
}

UValue* ScTextSettingsController::getValue(const char* name, int32_t tag)
{
    // A known name overrides the tag passed in. An unknown one leaves the tag as it was, so
    // callers that look up by name pass 0, which no control uses, and get null.
    if (name && *name)
        for (const Named& control : kControls)
            if (std::strcmp(control.name, name) == 0) {
                tag = control.tag;
                break;
            }
    switch (tag) {
    case kApply: return apply_;
    case kFontSet: return fontSet_;
    case kFont: return font_;
    case kSize: return size_;
    case kSizeString: return sizeString_;
    case kBold: return bold_;
    case kUnderline: return underline_;
    case kItalic: return italic_;
    case kFrame: return frameKind_;
    case kMelismaStyle: return melismaStyle_;
    case kMelismaEnd: return melismaEnd_;
    case kPosition: return position_;
    case kAlign: return align_;
    default: return nullptr;
    }
}

UValue* ScTextSettingsController::findValue(const char* name, uint32_t)
{
    return name && *name ? getValue(name, 0) : nullptr;
}

UView* ScTextSettingsController::verifyView(UView* view, UIElement* element)
{
    if (view && element && element->getName().compare("font set") == 0 && !(ScFeatures::global().mask & kFontSetFeature)) {
        // The refused view is released here, before null is handed back in its place.
        view->release();
        return nullptr;
    }
    return UDialogController::verifyView(view, element);
}

// Reads the leading number and ignores what follows it: "12pt" gives 12, "1" is raised to 2,
// "40000" is cut to 32767, and "big" leaves the current size.
int16_t ScTextSettingsController::sizeFromText(const char* text, int16_t current)
{
    if (!text)
        return current;
    char* end = nullptr;
    errno = 0;
    const long read = std::strtol(text, &end, 10);
    // No digits at all: the text names no size.
    if (end == text)
        return current;
    if (read < kMinSize)
        return int16_t(kMinSize);
    if (read > kMaxSize || errno == ERANGE)
        return int16_t(read < 0 ? kMinSize : kMaxSize);
    return int16_t(read);
}

void ScTextSettingsController::fillFontSets()
{
    // Emptying the list would lose the chosen row, so it is remembered here and set again once the
    // list is full.
    const int32_t chosen = fontSet_->getValue();
    fontSet_->removeAll();
    fontSet_->appendString(kNone);
    CmArray& sets = namedFontSets();
    for (int32_t i = 0; i < sets.getCount(); ++i)
        if (auto* set = namedSetAt(i))
            fontSet_->appendString(set->userName.text() ? set->userName.text() : "");
        else
            fontSet_->appendString("");
    fontSet_->setValue(chosen);
}

// Copies the selection's font into the description. On false the description is untouched, so the
// panel goes on showing what it had.
bool ScTextSettingsController::takeSelectedFont()
{
    ScFontRecord record;
    bool own = false;
    if (!frame_ || !frame_->describeSelection(record, own))
        return false;
    description_.size = record.size;
    description_.style = record.style;
    description_.flags = record.flags;
    description_.set = record.set;
    if (const ScFontTable* table = getScoreFontTable())
        if (const char* name = table->nameAt(record.fontIndex))
            description_.takeFontName(name);
    return true;
}

void ScTextSettingsController::reload()
{
    const auto style = uint16_t(description_.style);
    if (const ScFontTable* table = getScoreFontTable()) {
        const int32_t at = table->indexOf(description_.getFontName());
        // A font the table does not have leaves the list on its former row; the description still
        // keeps its name.
        if (at >= 0)
            font_->setValue(at);
    }
    // A size that is not in the list, such as 11, leaves the last row picked, while the size
    // string below shows the exact number.
    int32_t sizeRow = size_->countStrings() - 1;
    for (int32_t i = 0; i < size_->countStrings(); ++i)
        if (std::atoi(size_->getStringAt(i)) == description_.size) {
            sizeRow = i;
            break;
        }
    size_->setValue(sizeRow);
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(description_.size));
    sizeString_->setText(text);
    bold_->setValue((style & kBoldBit) ? 1 : 0);
    italic_->setValue((style & kItalicBit) ? 1 : 0);
    underline_->setValue((style & kUnderlineBit) ? 1 : 0);
    frameKind_->setValue(firstSet(style, {kFrameBox, kFrameOval}));
    melismaStyle_->setValue((style & kMelismaSolid) ? 1 : 0);
    melismaEnd_->setValue(firstSet(style, {kMelismaDown, kMelismaUp, kMelismaArrow}));
    position_->setValue((style & kPositionRight) ? 1 : 0);
    align_->setValue(firstSet(style, {kAlignCenter, kAlignRight}));
    apply_->setEnabled(true);

    int32_t setRow = 0;
    if (description_.set >= 1) {
        CmArray& sets = namedFontSets();
        for (int32_t i = 0; i < sets.getCount(); ++i)
            if (auto* set = namedSetAt(i); set && set->set == description_.set) {
                // Row 0 is "None", so the set at index 0 stands in row 1.
                setRow = i + 1;
                break;
            }
    }
    fontSet_->setValue(setRow);
    // A named set decides everything else.
    const bool free = description_.set == 0;
    // While a set is chosen, Apply and the set list stay usable and the rest is disabled. Picking
    // "None" makes the set 0, and the next reload enables the others again.
    for (const Named& control : kControls)
        if (control.tag != kApply && control.tag != kFontSet)
            getValue(nullptr, control.tag)->setEnabled(free);
}

void ScTextSettingsController::apply()
{
    UDesktop* desktop = UDesktop::getDesktop();
    UWindow* front = desktop ? desktop->getFrontDocumentWindow() : nullptr;
    auto* message = new FMessage(kFontSetMessage);
    // The message carries a copy, so the panel's own description is not shared with the window
    // that handles it.
    message->setObject(kFontSetObject, new ScFontDesc(description_), 1);
    // The message goes to the window in front at this moment, which need not be the one the panel
    // was opened from. With no document window it is dropped.
    if (front)
        front->handleMessage(message);
    message->release();
    closeScorePanelAfterApply(kPanelNumber);
}

void ScTextSettingsController::update(CmObject* sender, int32_t hint)
{
    if (!sender)
        return;
    if (sender == &namedFontSets()) {
        fillFontSets();
        return;
    }
    if (status_ && sender == static_cast<CmObject*>(status_)) {
        if (hint != 1)
            return;
        // Selection reports can come from another frame, so the frame is taken anew before its
        // selection is read; without one the former frame stays.
        frame_ = status_->getScoreFrame() ? status_->getScoreFrame() : frame_;
        if (takeSelectedFont())
            reload();
        return;
    }
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getOwner() != this)
        return;
    // The style is changed in an unsigned local copy and stored after the switch. Cases that set
    // the description themselves must return instead of break: after a named set is taken, the
    // store at the end would put the old style back.
    auto style = uint16_t(description_.style);
    // Clears a control's whole group of bits before setting the new one, so choices that exclude
    // each other never stay together and other bits survive. Changing Oval to Box on a bold text
    // turns 0x4001 into 0x0001 and then 0x8001.
    const auto setBits = [&](uint16_t clear, uint16_t bits) { style = uint16_t((style & ~clear) | bits); };
    const int32_t row = value->getValue();
    switch (value->getTag()) {
    case kApply:
        apply();
        return;
    case kFontSet:
        // Row 0, or a row whose entry is no named set, drops the set number but keeps the font,
        // size and style last shown as the start for free editing.
        if (ScNamedFontDesc* set = row > 0 ? namedSetAt(row - 1) : nullptr) {
            description_.size = set->size;
            description_.style = set->style;
            description_.flags = set->flags;
            description_.set = set->set;
            description_.takeFontName(set->getFontName());
        } else {
            description_.set = 0;
        }
        reload();
        return;
    case kFont:
        // The name is taken only if the score's font table knows it, so an empty or unknown row
        // changes nothing.
        if (const char* name = font_->getStringAt(row); name && getScoreFontTable() && getScoreFontTable()->indexOf(name) >= 0)
            description_.takeFontName(name);
        return;
    case kSize:
    case kSizeString: {
        // The list and the typed field both deliver their size as text. The reload then brings the
        // two into line: typing 12 also picks row 2 of the list, and a typed 1 comes back as 2.
        CmStr text;
        value->getString(text);
        description_.size = sizeFromText(text.text(), description_.size);
        reload();
        return;
    }
    case kBold: setBits(kBoldBit, row ? kBoldBit : 0); break;
    case kUnderline: setBits(kUnderlineBit, row ? kUnderlineBit : 0); break;
    case kItalic: setBits(kItalicBit, row ? kItalicBit : 0); break;
    case kFrame: setBits(kFrameBox | kFrameOval, row == 1 ? kFrameBox : row == 2 ? kFrameOval : 0); break;
    case kMelismaStyle: setBits(kMelismaSolid, row == 1 ? kMelismaSolid : 0); break;
    case kMelismaEnd:
        setBits(kMelismaDown | kMelismaUp | kMelismaArrow, row == 1 ? kMelismaDown : row == 2 ? kMelismaUp : row == 3 ? kMelismaArrow : 0);
        break;
    case kPosition: setBits(kPositionRight, row == 1 ? kPositionRight : 0); break;
    case kAlign: setBits(kAlignCenter | kAlignRight, row == 1 ? kAlignCenter : row == 2 ? kAlignRight : 0); break;
    default: return;
    }
    description_.style = int16_t(style);
}

// --- The builder -------------------------------------------------------------------------------

CreateTextPanel::CreateTextPanel(ScoreFrame* context) : CreateScorePanel(context, kTitle, ScTextSettingsController::kPanelNumber) {}

// The context may be null, as it is for a default-built builder; the controller then starts from
// the default score font.
CmObject* CreateTextPanel::createController() { return new ScTextSettingsController(getContext()); }

UView* CreateTextPanel::createContent(CmObject* controller)
{
    auto* client = dynamic_cast<ScTextSettingsController*>(controller);
    // The content is built from the "Text Settings" description with the controller supplying its
    // values, so a controller of another type, or none, gives no content.
    UView* content = client ? UIWizard::instance().createView(getDescriptionName(), client) : nullptr;
    if (content)
        content->sizeToChildren(kMargin, kMargin);
    return content;
}

void CreateTextPanel::attachToPanel(ScorePanel& panel, CmObject* controller) { panel.setController(controller); }

// This translated title is the one shown; the untranslated kTitle given to the base constructor is
// a different text.
const char* CreateTextPanel::getPanelTitle() const { return tr(kWindowTitle); }

ScorePanel* openTextSettingsPanel(ScoreFrame& frame)
{
    // The builder lives for this call alone, so the panel must not keep a pointer to it.
    CreateTextPanel builder(&frame);
    return builder.openPanel(true, nullptr);
}

void registerScoreTextSettingsClasses()
{
    // Registered without a factory, because the controller has no default constructor: it has to
    // be given a frame, even a null one.
    registerClass<ScTextSettingsController>(UDialogController::classRecord(), nullptr);
    registerClass<CreateTextPanel>(CreateScorePanel::classRecord(), &createDefaultInstance<CreateTextPanel>);
}

} // namespace lumetra
