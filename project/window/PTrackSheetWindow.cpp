/*
 * Builds the track sheet's window: a panel of controls above a scrolled page view with its ruler
 * and zoom sliders. Most controls hold values owned by the window under a tag; their changes come
 * to update() and go on through valueChanged() to the view, the sheet or the document. The page
 * boxes and the time control work on the view's own values and bypass the window. Settings are
 * restored at the end of the constructor and stored first in the destructor, since both need the
 * view and the controls in place.
 */
#include "project/window/PTrackSheetWindow.h"

#include <algorithm>
#include <vector>

#include <string>

#include "editors/eventframework/TTimeControl.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/values/TTimeValue.h"
#include "project/document/PArrangement.h"
#include "project/window/PTrackSheet.h"
#include "project/window/PTrackSheetView.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScaleView.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/USlider.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UColumnView.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UKeyCode.h"

namespace lumetra {

namespace {

constexpr int32_t kRulerHeight = 22;
constexpr int32_t kSeparatorHeight = 4;
constexpr int32_t kGray30 = 5;
constexpr int32_t kBoxWidth = 100;
// The value boxes' number field: narrow enough to leave their labels ("Y Page (12)", "Pen
// Width") room in the control's width, wide enough for the page counts.
constexpr int32_t kBoxInset = 34;
constexpr int32_t kEditInset = 200;
constexpr int32_t kRowHeight = 18;
constexpr int32_t kTimeControlWidth = 100;
constexpr int32_t kSliderWidth = 80;
constexpr uint32_t kSliderStyle = 0x18;

// Null without a root, or when the root's owner is not an arrangement; callers have to allow for
// both.
PArrangement* documentOf(MRoot* root) { return root ? dynamic_cast<PArrangement*>(root->getOwner()) : nullptr; }

// Never null, so the result can go straight into a std::string or a control.
const char* textOf(const CmStr& text) { return text.text() ? text.text() : ""; }

} // namespace

// The view is made before the panel because the panel's controls take their first states from it.
// Title and stored settings come last, when all the parts they touch exist.
PTrackSheetWindow::PTrackSheetWindow(MRoot* root, TTimeValue* domainSource)
    : UDocWindow(URect(100, 100, 580, 300), kStyle, "Track Sheet"), root_(root)
{
    setContentTitle("tracksheet");
    auto* zoom = new UZoomValue(2.0, 7);
    // Four pixels a millimetre, which shows one layout unit as one pixel.
    zoom->setZoom(4.0);
    auto* dataZoom = new UZoomValue(0.55, 1);
    dataZoom->setZoom(1.0);

    UScheme* scheme = getScheme();
    // Without a scheme fixed sizes stand in, here 8 for the margin and 20 for the row height.
    const int32_t m = scheme ? scheme->getMetric(SchemeMetric::kMargin) : 8;
    const int32_t r = scheme ? scheme->getMetric(3) : 20;
    const int32_t W = getWidth(), H = getHeight();
    // The container starts where the panel's first row ends, at 2 * 8 + 20 = 36 with the fallback
    // sizes.
    auto* container = new UView(URect(m, 2 * m + r, W - m, H - m), nullptr);
    container->setSizeMode(0xF00);
    const int32_t cw = container->getWidth(), ch = container->getHeight();
    const int32_t rulerTop = kSeparatorHeight + 2;
    ruler_ = new UScaleView(URect(0, rulerTop, cw, rulerTop + kRulerHeight), zoom);
    ruler_->setSizeMode(0x700);
    container->addChild(ruler_);
    // The threshold of the short-piece option, in the project's time display domain.
    auto* minTime = new TTimeValue(gSecondsDomain, true);
    // Set while the value still counts in seconds, before it takes the project's domain.
    minTime->setTime(TTime(gSecondsDomain, PTrackSheet::kDefaultMinTime));
    if (domainSource)
        minTime->setDomain(domainSource->getDomain());
    // The ruler holds a reference of its own; the view takes over the ones made here.
    view_ = new PTrackSheetView(root, domainSource, zoom, dataZoom, ruler_, minTime);
    auto* scroll = new UScrollView(URect(0, rulerTop + kRulerHeight, cw, ch),
                                   UScrollView::kHorizontalBar | UScrollView::kVerticalBar, view_, 0);
    scroll->setSizeMode(0xF00);
    scroll->setBackgroundBrush(UBrush(kGray30));
    // The horizontal bar leaves room on each side for the zoom sliders: the table's size on
    // the left, the page's on the right.
    scroll->setHScrollLimits(kSliderWidth, kSliderWidth);
    container->addChild(scroll);
    // Sharing the scroll value makes the ruler move sideways with the page.
    ruler_->setScrollValue(scroll->getHScrollValue());
    // The bar's rectangle is relative to the scroll view, while the sliders are placed in the
    // container, hence the added frame origin below.
    const URect bar = scroll->getHScrollBarRect();
    const URect at = scroll->getFrame();
    dataZoomSlider_ = new USlider(URect(at.left, at.top + bar.top, at.left + kSliderWidth, at.top + bar.bottom),
                                  kSliderStyle, dataZoom);
    dataZoomSlider_->setSizeMode(0x900);
    container->addChild(dataZoomSlider_);
    zoomSlider_ = new USlider(URect(at.left + bar.right, at.top + bar.top, at.left + bar.right + kSliderWidth,
                                    at.top + bar.bottom),
                              kSliderStyle, zoom);
    zoomSlider_->setSizeMode(0xC00);
    container->addChild(zoomSlider_);

    // The panel above. Only its first row shows until "More..." is pressed.
    auto* panel = new UView(URect(0, 0, W, 2 * m + r), nullptr);
    panel->setSizeMode(0x700);
    // One slot for each tag from kPenWidthTag to kShortEndsTag, so findTagged() can index by the
    // difference.
    tagged_.assign(size_t(kShortEndsTag - kPenWidthTag + 1), nullptr);
    // Adds a control to the panel and records it under its tag. Controls that are not looked up
    // later pass 0.
    auto place = [&](UView* control, int32_t tag) {
        control->setSizeMode(0x300);
        panel->addChild(control);
        if (tag >= kPenWidthTag)
            tagged_[size_t(tag - kPenWidthTag)] = control;
        return control;
    };
    // The owner and tag are what update() checks to recognise a value as one of the window's. Each
    // value gets its first state before this call, so that it does not come back as a change.
    auto own = [this](UValue* value, int32_t tag) {
        value->setOwner(this, tag);
        return value;
    };
    int32_t x = m;
    UValueBox* boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        // These boxes work on the view's page values themselves, so turning a page reaches the
        // view without passing through valueChanged().
        boxes[i] = new UValueBox(URect(x, m, x + kBoxWidth, m + r), 1, i == 0 ? view_->getYPage() : view_->getXPage(),
                                 i == 0 ? "Y Page (1)" : "X Page (1)", kBoxInset);
        place(boxes[i], 0);
        x += kBoxWidth + m;
    }
    // The X box goes first here, although the Y box stands first in the panel.
    view_->setPageBoxes(boxes[1], boxes[0]);
    auto* penWidth = new UIntValue(1, 5);
    penWidth->setValue(view_->getPenWidth());
    place(new UValueBox(URect(x, m, x + kBoxWidth, m + r), 1, own(penWidth, kPenWidthTag), "Pen Width", kBoxInset),
          kPenWidthTag);
    // Gives up the reference from new; from here the control keeps the value.
    penWidth->release();
    x += kBoxWidth + m;
    auto* repeat = new UValue;
    repeat->setValue(view_->getRepeatTimeColumn() ? 1 : 0);
    UView* repeatBox =
        place(new UCheckBox(URect(x, m, x + kBoxWidth, m + r), own(repeat, kRepeatTimeColumnTag), "Repeat Time Column"),
              kRepeatTimeColumnTag);
    repeat->release();
    // A check box takes the width of its text: what follows stands after that.
    repeatBox->sizeToChildren(0, 0);
    x = repeatBox->getFrame().right + m;
    const int32_t buttonWidth = scheme ? scheme->getMetric(2) : 80;
    auto* more = new UValue;
    moreLessButton_ = new UTextButton(URect(x, m, x + buttonWidth, m + r), 0, own(more, kMoreLessTag), "More...");
    more->release();
    place(moreLessButton_, kMoreLessTag);

    // Row 2: the column header whose widths the sheet's columns take.
    int32_t top = 2 * m + r;
    auto* columns = new UColumnList(UColumnList::kTracksMouse);
    columns->addColumn(PTrackSheetView::kTimeColumnWidth, "Timecode", 70, 0);
    columns->addColumn(PTrackSheetView::kTrackColumnWidth, "Tracks", 70, 0);
    place(new UColumnView(URect(0, top, W, top + kRowHeight), columns, nullptr), 0);
    // The view takes the widths from the list at once and retains it, so the release below leaves
    // it alive.
    view_->setHeaderColumns(columns);
    columns->release();

    // Rows 3 and 4: the page header's texts and the short-piece option.
    PArrangement* document = documentOf(root_);
    auto* projectText = new UStringValue(document ? textOf(document->getDefaultTitle()) : "");
    // The same fallback as in the page header, so the field shows what the pages show.
    if (document && projectText->getText().isEmpty() && root_ && root_->getName())
        projectText->setText(root_->getName());
    top += m + kRowHeight;
    const int32_t editWidth = kEditInset + 2 * kBoxWidth;
    UView* projectEdit = place(new UTextEdit(URect(m, top, m + editWidth, top + kRowHeight), 1,
                                             own(projectText, kProjectTag), "Project", kEditInset),
                               kProjectTag);
    projectText->release();
    const int32_t right = projectEdit->getFrame().right + 5 * m;
    auto* headingText = new UStringValue(document ? textOf(document->getCompany()) : "");
    place(new UTextEdit(URect(right, top, right + editWidth, top + kRowHeight), 1, own(headingText, kHeadingTag),
                        "Heading", kEditInset),
          kHeadingTag);
    headingText->release();
    top += m + kRowHeight;
    auto* editorText = new UStringValue(document ? textOf(document->getAuthor()) : "");
    place(new UTextEdit(URect(m, top, m + editWidth, top + kRowHeight), 1, own(editorText, kEditorTag), "Editor",
                        kEditInset),
          kEditorTag);
    editorText->release();
    auto* shortEnds = new UValue;
    shortEnds->setValue((view_->getSheet()->getFlags() & PTrackSheet::kHideShortEnds) ? 1 : 0);
    UView* shortBox = place(new UCheckBox(URect(right, top, right + m + kRowHeight, top + kRowHeight),
                                          own(shortEnds, kShortEndsTag), "Do not show end times if length is under"),
                            kShortEndsTag);
    shortEnds->release();
    shortBox->sizeToChildren(0, 0);
    const int32_t timeLeft = shortBox->getFrame().right + m;
    // Edits the view's own threshold, so a change goes to the view's update() and from there to
    // the sheet.
    place(new TTimeControl(URect(timeLeft, top, timeLeft + kTimeControlWidth, top + kRowHeight), 3,
                           view_->getMinTimeValue(), nullptr, 0),
          0);
    // What toggleMore() adds to the panel. With a margin of 8 and a row height of 20 the last row
    // starts at 88 and ends at 106; with 16 below it and the 36 already shown, that makes 86.
    extraHeight_ = top + kRowHeight + 2 * m - panel->getHeight();

    panel_ = panel;
    container_ = container;
    addChild(panel);
    addChild(container);
    setFocusView(scroll);
    setSizeLimits(URect(250, 150, 30000, 30000));
    // The panel's rows are as wide as their texts in the program's font: the window opens
    // wide enough to show them whole.
    std::vector<UView*> parts;
    panel->getChildren(parts);
    int32_t needed = 0;
    // Rows still hidden are counted too, so "More..." does not need a wider window.
    for (const UView* part : parts)
        needed = std::max(needed, part->getFrame().right + m);
    if (needed > getWidth())
        setSize(UPoint(needed, getHeight()));

    // Balanced by the release in the destructor.
    if (root_)
        root_->retain();
    // Changes of the document, such as a new name, then arrive in update().
    if (CmObject* owner = documentOf(root_))
        owner->addDependent(this);
    takeTitle();
    // With nothing stored, the states set above remain.
    if (FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, false))
        if (auto* stored = static_cast<FAttributes*>(section->getObject(kSettingsEntry, "FAttributes")))
            restoreSettings(*stored);
}

PTrackSheetWindow::~PTrackSheetWindow()
{
    // The settings go first, while everything they are read from still stands.
    if (FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, true)) {
        auto* stored = static_cast<FAttributes*>(section->getObject(kSettingsEntry, "FAttributes"));
        // The first window to close creates the entry; later ones refill the same object.
        if (!stored) {
            stored = new FAttributes;
            section->setObject(kSettingsEntry, stored);
        }
        // Clears keys from earlier runs that storeSettings() no longer writes.
        stored->removeAll();
        storeSettings(*stored);
    }
    // Before the root is released, because the document is found through it.
    if (CmObject* document = documentOf(root_))
        document->removeDependent(this);
    if (root_)
        root_->release();
}

// Names the window after the root. The view is repainted as well, because its page header shows
// the project's texts.
void PTrackSheetWindow::takeTitle()
{
    if (!root_)
        return;
    const std::string title = std::string("Track Sheet of Project - ") + (root_->getName() ? root_->getName() : "");
    setName(title.c_str());
    if (view_)
        view_->invalidateAll();
}

// Takes notices from the document and from the window's own tagged values; the rest goes to the
// base class. The test for a null sender keeps it from matching a missing document.
void PTrackSheetWindow::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == static_cast<CmObject*>(documentOf(root_))) {
        takeTitle();
        return;
    }
    if (auto* value = dynamic_cast<UValue*>(sender); value && value->getOwner() == this &&
                                                     value->getTag() >= kPenWidthTag && value->getTag() <= kShortEndsTag) {
        valueChanged(value);
        return;
    }
    UDocWindow::update(sender, hint);
}

// A tag below the range would wrap to a huge index, but the first test rejects it. Tags outside
// the range and empty slots give null.
UView* PTrackSheetWindow::findTagged(int32_t tag) const
{
    const auto index = size_t(tag - kPenWidthTag);
    return tag >= kPenWidthTag && index < tagged_.size() ? tagged_[index] : nullptr;
}

// Carries a control's new state to where it belongs: pen width and time column to the view, texts
// to the document, the short-piece option to the sheet.
void PTrackSheetWindow::valueChanged(UValue* value)
{
    PArrangement* document = documentOf(root_);
    // A value that holds no text counts as empty.
    auto text = [value] {
        auto* string = dynamic_cast<UStringValue*>(value);
        return string ? textOf(string->getText()) : "";
    };
    switch (value->getTag()) {
    case kPenWidthTag: view_->setPenWidth(value->getValue()); break;
    case kRepeatTimeColumnTag:
        // A change recounts the X pages and redraws; the same state again does nothing.
        view_->setRepeatTimeColumn(value->getValue() != 0);
        break;
    // The header's texts are the project's own, kept without an undo step.
    case kProjectTag:
    case kEditorTag:
    case kHeadingTag:
        // Without a document there is nowhere to keep the text, and the edit has no effect.
        if (document) {
            const int32_t tag = value->getTag();
            (document->*(tag == kProjectTag  ? &PArrangement::setDefaultTitle
                         : tag == kEditorTag ? &PArrangement::setAuthor
                                             : &PArrangement::setCompany))(text());
            view_->invalidateAll();
        }
        break;
    case kMoreLessTag:
        // Only the press counts. The return to 0 is ignored, or one click would open the rows and
        // close them again.
        if (value->getValue() != 0)
            toggleMore();
        break;
    case kShortEndsTag: {
        // The sheet takes seconds, while the control may show another domain.
        const double seconds = gSecondsDomain.convertTime(view_->getMinTimeValue()->getTime());
        // Hiding end times can change the number of rows, so the pages are recounted when the
        // sheet reports a change.
        if (view_->getSheet()->setShortEventOption(value->getValue() != 0, seconds)) {
            view_->refreshPageCounts();
            view_->invalidateAll();
        }
        break;
    }
    default: break;
    }
}

// The button's text is the only record of the state, so it has to match what toggleMore() sets,
// letter for letter.
bool PTrackSheetWindow::showsMore() const
{
    return moreLessButton_ && std::string(textOf(moreLessButton_->getName())) == "Less...";
}

// Moves the border between panel and container and leaves the window's size alone, so the
// container gives up or regains the height.
void PTrackSheetWindow::toggleMore()
{
    if (!moreLessButton_ || !panel_ || !container_)
        return;
    // Asked before the button is renamed, since showsMore() reads the name.
    const bool showing = !showsMore();
    moreLessButton_->setName(showing ? "Less..." : "More...");
    const int32_t d = showing ? extraHeight_ : -extraHeight_;
    URect frame = panel_->getFrame();
    frame.bottom += d;
    panel_->setFrame(frame, true);
    frame = container_->getFrame();
    frame.top += d;
    container_->setFrame(frame, true);
    URect limits;
    getSizeLimits(limits);
    // The top field holds the least height, so it grows with the panel: 150 becomes 236 when 86 is
    // added.
    limits.top += d;
    setSizeLimits(limits);
    invalidateAll();
}

// Shared by the settings pool and the window's saved attributes, so both hold the same keys.
void PTrackSheetWindow::storeSettings(FAttributes& attributes)
{
    view_->saveAttributes(attributes);
    attributes.setInt("MoreLess", showsMore() ? 1 : 0);
}

// The view is loaded first, because the controls are then set from what it holds.
void PTrackSheetWindow::restoreSettings(FAttributes& attributes)
{
    view_->loadAttributes(attributes);
    int32_t more = 0;
    attributes.getInt32("MoreLess", more);
    // Toggling happens only when the state differs, since a toggle would otherwise turn the right
    // state into the wrong one.
    if ((more != 0) != showsMore()) {
        // As by a click: the window shows or hides the rows.
        moreLessButton_->getValue()->changeValue(1);
        moreLessButton_->getValue()->setValue(0);
    }
    // Loading changes the view directly, so the controls are brought in line here. A notice this
    // sends back to valueChanged() finds the view already in that state.
    auto setControl = [this](int32_t tag, int32_t state) {
        if (auto* control = dynamic_cast<UControl*>(findTagged(tag)))
            if (UValue* value = control->getValue())
                value->setValue(state);
    };
    setControl(kShortEndsTag, (view_->getSheet()->getFlags() & PTrackSheet::kHideShortEnds) ? 1 : 0);
    setControl(kRepeatTimeColumnTag, view_->getRepeatTimeColumn() ? 1 : 0);
    setControl(kPenWidthTag, view_->getPenWidth());
}

// The result is the base class's alone; the sheet's settings are written even when that part
// failed.
bool PTrackSheetWindow::saveAttributes(FAttributes& attributes)
{
    const bool saved = UDocWindow::saveAttributes(attributes);
    storeSettings(attributes);
    return saved;
}

// The sheet's settings are read whatever the base class reports, and missing keys are covered by
// defaults or the present states.
bool PTrackSheetWindow::loadAttributes(FAttributes& attributes)
{
    const bool loaded = UDocWindow::loadAttributes(attributes);
    restoreSettings(attributes);
    return loaded;
}

void PTrackSheetWindow::onWindowActivated()
{
    UDocWindow::onWindowActivated();
    // The sheet is built when the window first comes to the front, and again after changes.
    if (view_)
        view_->activate(true);
}

// Takes on print and page setup, and answers whether this window shows a given model. Other
// messages go to the base class.
bool PTrackSheetWindow::handleMessage(FMessage* message)
{
    if (message && (message->isID(kActionPerform) || message->isID(kActionQuery))) {
        auto* action = dynamic_cast<GAction*>(message->getObject("Action"));
        if (action && view_ && (action->is("File", "Print") || action->is("File", "PageSetup"))) {
            // A query gets the same answer as the action itself, but nothing is carried out.
            if (message->isID(kActionPerform)) {
                if (action->is("File", "Print")) {
                    view_->print();
                } else {
                    UPrinter printer;
                    UPrinter::enableSettings();
                    // Paper and margins are read again only after the dialog was confirmed;
                    // cancelling leaves the layout alone.
                    if (printer.pageSetup()) {
                        view_->updatePageLayout(true);
                        view_->invalidateAll();
                    }
                }
            }
            setMessageAnswer(message, 1);
            return true;
        }
    }
    if (message && message->is("ModelCompare")) {
        // The test for a root keeps a message without a model from matching a window without one.
        const bool ours = root_ && message->getObject("Model") == static_cast<CmObject*>(root_);
        setMessageAnswer(message, ours ? 1 : 0);
        return ours;
    }
    return UDocWindow::handleMessage(message);
}

// Left and right turn X pages, page up and page down Y pages. The values notify the view, which
// repaints. Keys pressed with a modifier go to the base class.
bool PTrackSheetWindow::onKeyDown(const UKeyCode& key)
{
    if (view_ && !key.modifiers) {
        switch (key.virtualKey) {
        case UKeyCode::kLeft: view_->getXPage()->decrement(); return true;
        case UKeyCode::kRight: view_->getXPage()->increment(); return true;
        case UKeyCode::kPageUp: view_->getYPage()->decrement(); return true;
        case UKeyCode::kPageDown: view_->getYPage()->increment(); return true;
        default: break;
        }
    }
    return UDocWindow::onKeyDown(key);
}

namespace {

// Run through the start hook registered below; it has nothing that can fail, so it reports
// success.
bool startTrackSheet()
{
    UPrinter::enableSettings();
    return true;
}

} // namespace

// One list, built on first use and shared with the registration below.
const std::vector<const char*>& trackSheetSettingsClasses()
{
    // An attribute tree, stored under the tree's alias.
    static const std::vector<const char*> names{"FAttributes", "Attributes"};
    return names;
}

// Has to run before the first window opens, because the constructor reads a stored object of these
// classes from the settings pool.
void registerTrackSheetWindowClasses()
{
    // Being static, the hook is made once, however often this function is called, and lasts until
    // the program ends.
    static FInitializer startHook(&startTrackSheet, "UTrackSheet");
    for (const char* name : trackSheetSettingsClasses())
        FDefaultPool::allowObjectClass(name);
    registerClass<PTrackSheetView>(UView::classRecord(), &createDefaultInstance<PTrackSheetView>);
    registerClass<PTrackSheetWindow>(UDocWindow::classRecord(), &createDefaultInstance<PTrackSheetWindow>);
}

} // namespace lumetra
