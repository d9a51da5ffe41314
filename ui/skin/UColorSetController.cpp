/*
 * Shows a colour set as a grid of cells, with or without name fields, and keeps the two in step.
 * The value behind a cell or field is owned by the controller and tagged with its index, so an
 * edit arrives in update and writeValue carries it to the set. Changes of the set arrive in the
 * same update, which lets resize add or remove cells and then refresh reload them. The kWriting
 * flag marks the controller's own write, so its echo is not taken for an outside change. resize
 * and refresh match cells_ and nameFields_ to the set's entries by position.
 */
#include "ui/skin/UColorSetController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UColorValue.h"
#include "ui/controls/UScrollView.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UWindow.h"

namespace lumetra {

namespace {

// The largest int32_t. White as a 24-bit colour, 0xFFFFFF, is 16777215, so a cell's value range
// does not cut a colour short.
constexpr int32_t kMaxCellValue = 2147483647;
constexpr int16_t kPlainCellStyle = UColorCell::kBevel;
constexpr int16_t kNamesCellStyle = UColorCell::kBevel | UColorCell::kSelectOnly;
constexpr uint32_t kNameFieldStyle = UTextDisplay::kFramed | UTextDisplay::kNoFocus;

int32_t metric(int32_t n) { return currentControlScheme().getMetric(n); }

URect withHeight(const URect& r, int32_t height) { return URect(r.left, r.top, r.right, r.top + height); }

// Keeps the size: (0, 0, 18, 18) moved to left 40 and top 5 gives (40, 5, 58, 23).
URect movedTo(const URect& r, int32_t left, int32_t top)
{
    return URect(left, top, left + r.getWidth(), top + r.getHeight());
}

} // namespace

UColorSetController::UColorSetController(UColorSet* set) : set_(set)
{
    // Being a dependent brings the set's changes to update. A null set is allowed and leads to an
    // empty grid.
    if (set_) {
        set_->retain();
        set_->addDependent(this);
    }
}

UColorSetController::UColorSetController(const UColorSetController& other)
    : FShared(other), UDescriptionClient(other), setupView_(other.setupView_), selected_(other.selected_),
      cells_(other.cells_), nameFields_(other.nameFields_), set_(other.set_), flags_(other.flags_)
{
    if (setupView_)
        setupView_->retain();
    for (UColorCell* cell : cells_)
        cell->retain();
    for (UTextEdit* field : nameFields_)
        field->retain();
    if (set_)
        set_->retain();
}

UColorSetController::~UColorSetController()
{
    if (set_) {
        // The link is cut before the release, which may be the last one and destroy the set.
        set_->removeDependent(this);
        set_->release();
    }
    // Views that outlive the controller must not tell it of edits any more.
    for (UColorCell* cell : cells_) {
        // A value that has another owner by now is left alone. setOwner sets owner and tag
        // together, so the old tag is passed back in.
        if (cell->getValue() && cell->getValue()->getOwner() == this)
            cell->getValue()->setOwner(nullptr, cell->getValue()->getTag());
        cell->release();
    }
    for (UTextEdit* field : nameFields_) {
        if (field->getValue() && field->getValue()->getOwner() == this)
            field->getValue()->setOwner(nullptr, field->getValue()->getTag());
        field->release();
    }
    if (setupView_)
        setupView_->release();
}

// Whole-number half of the margin: a margin of 7 gives 3.
int32_t UColorSetController::gap() const { return metric(SchemeMetric::kMargin) / 2; }

void UColorSetController::setSetupView(UView* view)
{
    if (view == setupView_)
        return;
    // Retain comes before release, since resize swaps a scroll view for its own content here and
    // back again. The reference held is the controller's own, apart from the parent's.
    if (view)
        view->retain();
    if (setupView_)
        setupView_->release();
    setupView_ = view;
}

// --- Building -------------------------------------------------------------------------------

UValue* UColorSetController::newColorValue(int32_t index, bool filled)
{
    auto* value = new UIntValue(0, kMaxCellValue);
    // The tag tells writeValue which entry an edit belongs to: kColorTag + 3 is the colour at
    // index 3. The caller gets the new value's reference and must release it.
    value->setOwner(this, kColorTag + index);
    if (filled && set_) {
        // Nobody depends on the new value yet: no notice to queue.
        value->setNotifying(false);
        value->setValue(int32_t(set_->getColor(index).getRGB()));
        value->setNotifying(true);
    }
    return value;
}

UColorCell* UColorSetController::addCell(UView* container, const URect& rect, int32_t index, int16_t style,
                                         bool filled)
{
    UValue* value = newColorValue(index, filled);
    auto* cell = new UColorCell(rect, value, style);
    value->release();
    // Two references are in play. The one from new goes to the container, or is dropped when the
    // container refuses the cell; this second one belongs to cells_. Without a container the first
    // goes to the caller.
    cell->retain();
    cells_.push_back(cell);
    if (container && !container->addChild(cell))
        cell->release();
    return cell;
}

// References work as in addCell, but the container must not be null here. Unfilled fields start
// empty and get their text from refresh.
void UColorSetController::addNameField(UView* container, const URect& rect, int32_t index, bool filled)
{
    auto* value = new UStringValue(filled && set_ ? set_->getColorName(index).text() : "");
    value->setOwner(this, kNameTag + index);
    auto* field = new UTextEdit(rect, kNameFieldStyle, value, nullptr, 0);
    value->release();
    field->setAlignment(UTextDisplay::kAlignLeft);
    field->retain();
    nameFields_.push_back(field);
    if (!container->addChild(field))
        field->release();
}

// The pitch must match the one the grid builders use, or appended cells would wrap at another
// column. With a margin of 10 the gap is 5 and the names pitch 133, so a width of 400 holds 3
// columns. At least 1 is returned, because callers divide by it.
int32_t UColorSetController::columnsFor(int32_t width) const
{
    const int32_t pitch = (flags_ & kNamesGrid) ? metric(SchemeMetric::kMargin) + gap() + 118 : gap() + kCellSize;
    return std::max(1, pitch > 0 ? width / pitch : 1);
}

UView* UColorSetController::buildPlainGrid(const URect& r)
{
    // The flag tells buildSetupView and update that the cells form a ready-made grid that may grow
    // and shrink.
    flags_ |= kPlainGrid;
    auto* container = new UView(r, nullptr);
    const int32_t pitch = gap() + kCellSize;
    const int32_t columns = std::max(1, r.getWidth() / pitch);
    // The limit keeps the tags within the range that writeValue accepts. Without a set, or with an
    // empty one, the grid has no cells and keeps the height it was given.
    const int32_t count = set_ ? std::min(set_->getCount(), kMaxColors) : 0;
    int32_t height = r.getHeight();
    URect cell(0, 0, kCellSize, kCellSize);
    for (int32_t n = 0; n < count; ++n) {
        addCell(container, cell, n, kPlainCellStyle, true);
        cell.offset(pitch, 0);
        // Taken before the step to the next row. With 4 columns and 8 colours, n = 7 is both the
        // last cell and the end of a row; measured after the wrap, the height would include an
        // empty third row.
        if (n == count - 1)
            height = cell.bottom + metric(SchemeMetric::kMargin);
        // With 4 columns, n = 3 and n = 7 end their rows, and the next cell starts again at the
        // left edge.
        if (n % columns == columns - 1)
            cell = URect(0, cell.top + pitch, kCellSize, cell.top + pitch + kCellSize);
    }
    container->setFrame(withHeight(r, height), true);
    return container;
}

UView* UColorSetController::buildNamesGrid(const URect& r)
{
    flags_ |= kNamesGrid;
    auto* container = new UView(r, nullptr);
    const int32_t m0 = metric(SchemeMetric::kMargin), m3 = metric(SchemeMetric::kDataFieldHeight), g = gap();
    // Rows are spaced by the height of the text field, not by that of the cell.
    const int32_t pitch = m0 + g + 118, rowPitch = m3 + g;
    const int32_t columns = std::max(1, r.getWidth() / pitch);
    const int32_t count = set_ ? std::min(set_->getCount(), kMaxColors) : 0;
    int32_t height = r.getHeight();
    URect cell(0, 0, kCellSize, kCellSize);
    // The field starts one gap after the cell and ends at gap + 118, so its width is 118 less the
    // cell size.
    URect field(g + kCellSize, 0, g + 118, m3);
    for (int32_t n = 0; n < count; ++n) {
        addCell(container, cell, n, kNamesCellStyle, true);
        addNameField(container, field, n, true);
        // The cell must move first, as it is placed from the field's old right edge. With a margin
        // of 10 and a gap of 5 the field ends at 123, the next cell starts at 133, and the field
        // then moves by the same 133.
        cell = movedTo(cell, field.right + m0, cell.top);
        field.offset(pitch, 0);
        if (n == count - 1)
            height = field.bottom + m0;
        if (n % columns == columns - 1) {
            cell = URect(0, cell.top + rowPitch, kCellSize, cell.top + rowPitch + kCellSize);
            field = URect(g + kCellSize, field.top + rowPitch, g + 118, field.top + rowPitch + m3);
        }
    }
    container->setFrame(withHeight(r, height), true);
    return container;
}

UView* UColorSetController::buildSetupView(const URect& r)
{
    UView* view = nullptr;
    if (set_) {
        // A set named "Colors" looks for a described view named "Colors SetupView". This
        // controller is passed along so that its createCustomView can supply the grid and cells;
        // without such a view the plain grid is used.
        CmStr name = set_->getName();
        name += " SetupView";
        view = UIWizard::instance().createView(name.text(), this);
    }
    // The flags are set by the two grid builders, which createCustomView calls while the described
    // view is being made. The first child is then taken to be that grid.
    if (view && (flags_ & (kPlainGrid | kNamesGrid)))
        if (UView* grid = view->getFirstChild()) {
            // The grid's cells move up into the described view, keeping their frames.
            view->removeChild(grid);
            // Collected into a separate list first, because the loop takes children out of the
            // grid as it goes.
            std::vector<UView*> children;
            grid->getChildren(children);
            for (UView* child : children) {
                child->retain();
                grid->removeChild(child);
                if (!view->addChild(child))
                    child->release();
            }
            grid->release();
        }
    if (!view)
        view = buildPlainGrid(r);
    if (view->getHeight() > r.getHeight()) {
        // The content sits at the scroll client's origin; whoever places the setup view
        // gives the scroll view its frame.
        const URect bounds(0, 0, view->getWidth(), view->getHeight());
        view->setFrame(bounds, false);
        view = new UScrollView(bounds, kScrollStyle, view, kScrollHeader);
    }
    // setupView_ takes its own reference here; the one from creation goes to the caller.
    setSetupView(view);
    return view;
}

UView* UColorSetController::createCustomView(UIElement* element, UIDescription*)
{
    // Admits just the kinds between the two limits, because the cast below needs a view element.
    if (!element || element->getKind() < kSkinView || element->getKind() >= kSkinKindCount)
        return nullptr;
    auto* viewElement = static_cast<UIViewElement*>(element);
    const URect rect = getSkinViewRect(viewElement);
    const char* name = element->getName().text();
    if (std::strcmp(name, "ColorSet StdSetupView") == 0)
        return buildPlainGrid(rect);
    if (std::strcmp(name, "ColorSet EditNamesSetupView") == 0)
        return buildNamesGrid(rect);
    if (std::strcmp(name, "UColorCell") == 0) {
        int32_t index = -1;
        // Catches a character after the number: "12" converts one item and passes, "12a" converts
        // two and fails, "a" converts none.
        char rest = 0;
        // A title that is no index within the grid's limit makes no cell.
        if (std::sscanf(viewElement->title.text(), "%d%c", &index, &rest) != 1 || index < 0 || index >= kMaxColors)
            return nullptr;
        // There is no container yet, so the caller receives the cell's first reference and has to
        // place the cell.
        return addCell(nullptr, rect, index, kNamesCellStyle, true);
    }
    return nullptr;
}

// --- Selection ------------------------------------------------------------------------------

int32_t UColorSetController::getSelectedIndex() const
{
    // Worked out from the value's tag and not from the position in cells_: kColorTag + 5 gives 5.
    // Without a selection the result is -1.
    return selected_ && selected_->getValue() ? selected_->getValue()->getTag() - kColorTag : -1;
}

bool UColorSetController::selectIndex(int32_t index)
{
    // An index out of range gives a null cell and so clears the selection. The index is a position
    // in cells_; in a grid made by the builders it equals the one getSelectedIndex reads from the
    // tag.
    UColorCell* cell = index >= 0 && index < int32_t(cells_.size()) ? cells_[size_t(index)] : nullptr;
    if (cell == selected_)
        return false;
    if (selected_)
        selected_->setSelected(false);
    selected_ = cell;
    if (cell)
        cell->setSelected(true);
    return true;
}

bool UColorSetController::handleMessage(FMessage* message)
{
    if (!message || !message->is("ColorCell Selected"))
        return FShared::handleMessage(message);
    // A message without a usable cell is still reported as handled and leaves the selection
    // unchanged.
    auto* cell = dynamic_cast<UColorCell*>(message->getObject("ColorCell"));
    if (!cell)
        return true;
    if (selected_ && selected_ != cell)
        selected_->setSelected(false);
    selected_ = cell;
    cell->setSelected(true);
    // For a choice that is more than a selection, the set and the index are added to the same
    // message, which then goes on to the cell's window.
    if (message->getInt("Select Only") <= 0) {
        message->setObject("ColorSet", set_, 0);
        message->setInt("Index", getSelectedIndex());
        if (UWindow* window = cell->getWindow())
            window->handleMessage(message);
    }
    return true;
}

// --- Keeping set and grid in step -----------------------------------------------------------

void UColorSetController::writeValue(const UValue* value)
{
    const int32_t tag = value->getTag();
    // Colours and names have separate tag ranges of kMaxColors entries, so the tag alone gives
    // both the kind and the index: kNameTag + 2 is the name at index 2. Tags outside both are
    // ignored.
    const bool isColor = tag >= kColorTag && tag < kColorTag + kMaxColors;
    const bool isName = tag >= kNameTag && tag < kNameTag + kMaxColors;
    if (!set_ || (!isColor && !isName))
        return;
    // The guard stands only while the write runs: the set's notification of it comes
    // within (unless a batch holds it back), and nothing later may be swallowed.
    flags_ |= kWriting;
    if (isColor) {
        // The mask keeps the low 24 bits of the cell's value.
        set_->setColorAt(tag - kColorTag, UColor(uint32_t(value->getValue()) & 0xFFFFFFu));
    } else {
        CmStr text;
        value->getString(text);
        set_->setColorName(tag - kNameTag, text.text());
    }
    flags_ &= uint16_t(~kWriting);
}

void UColorSetController::update(CmObject* sender, int32_t hint)
{
    // The echo of the controller's own write. The flag is used up here, so a second notice from
    // the set is treated as an outside change.
    if (sender && sender == set_ && (flags_ & kWriting)) {
        flags_ &= uint16_t(~kWriting);
        return;
    }
    // Anything else that is a value is taken as an edit; writeValue sorts out by tag whether it
    // concerns the set.
    if (sender && sender != set_ && sender->isA("UValue")) {
        writeValue(static_cast<UValue*>(sender));
        return;
    }
    if (sender && sender == set_) {
        // resize works on the parent of the setup view, so the view must have been placed. Without
        // a grid flag the cells came one by one from a description, and their number stays fixed.
        if ((set_->getAnnouncedChanges() & UColorSet::kEntriesChanged) && (flags_ & (kPlainGrid | kNamesGrid)) &&
            setupView_ && setupView_->getParent())
            resize();
        // Must follow resize, which adds cells and fields without content.
        refresh();
        return;
    }
    FShared::update(sender, hint);
}

void UColorSetController::appendColor(UView* container)
{
    // The count before adding is also the new entry's index.
    const int32_t n = int32_t(cells_.size());
    if (n >= kMaxColors)
        return;
    const bool names = flags_ & kNamesGrid;
    const int32_t m0 = metric(SchemeMetric::kMargin), m3 = metric(SchemeMetric::kDataFieldHeight), g = gap();
    const int32_t columns = columnsFor(container->getFrame().getWidth());
    // The new frames are worked out from those of the last cell and field, so they continue the
    // grid as it stands.
    URect cell = cells_.empty() ? URect(0, 0, kCellSize, kCellSize) : cells_.back()->getFrame();
    URect field = !names || nameFields_.empty() ? URect(g + kCellSize, 0, g + 118, m3) : nameFields_.back()->getFrame();
    if (!cells_.empty()) {
        // With 3 columns, entry 6 starts a new row at the left edge, while entry 7 goes to the
        // right of entry 6.
        if (n % columns == 0) {
            const int32_t down = names ? m3 + g : g + kCellSize;
            cell = URect(0, cell.top + down, kCellSize, cell.top + down + kCellSize);
            field = movedTo(field, g + kCellSize, field.top + down);
        } else if (names) {
            cell = movedTo(cell, field.right + m0, cell.top);
            field.offset(m0 + g + 118, 0);
        } else {
            cell.offset(g + kCellSize, 0);
        }
    }
    // Left unfilled, as update calls refresh after resize.
    UColorCell* added = addCell(container, cell, n, kNamesCellStyle, false);
    if (names)
        addNameField(container, field, n, false);
    const int32_t needed = added->getFrame().bottom + m0;
    // The container can grow here but does not shrink.
    if (needed > container->getHeight())
        container->setFrame(withHeight(container->getFrame(), needed), true);
}

void UColorSetController::resize()
{
    const int32_t n = int32_t(cells_.size());
    const int32_t m = std::min(set_->getCount(), kMaxColors);
    auto* scroll = dynamic_cast<UScrollView*>(setupView_);
    // The setup view is either the grid itself or a scroll view around it; cells go into the grid
    // in both cases.
    UView* content = scroll ? scroll->getContentView() : setupView_;
    if (!content)
        return;
    // The place given to the setup view in its parent. It is noted before anything moves, since
    // whichever view takes over gets this frame.
    const URect frame = setupView_->getFrame();
    UView* parent = setupView_->getParent();
    if (m < n) {
        // Goes from the end, so pop_back removes the right cell and earlier positions stay valid.
        for (int32_t i = n - 1; i >= m; --i) {
            UColorCell* cell = cells_[size_t(i)];
            // A successful removeChild leaves the parent's reference to be released here; the
            // release further down gives up the one cells_ held.
            if (UView* holder = cell->getParent(); holder && holder->removeChild(cell))
                cell->release();
            // selected_ holds no reference, so it must not go on pointing at a cell that is being
            // dropped.
            if (cell == selected_)
                selected_ = nullptr;
            cells_.pop_back();
            cell->release();
            if (i < int32_t(nameFields_.size())) {
                UTextEdit* field = nameFields_[size_t(i)];
                if (UView* holder = field->getParent(); holder && holder->removeChild(field))
                    field->release();
                nameFields_.erase(nameFields_.begin() + i);
                field->release();
            }
        }
        const int32_t needed = metric(SchemeMetric::kMargin) + (cells_.empty() ? 0 : cells_.back()->getFrame().bottom);
        if (!scroll)
            return;
        // Still too tall for its place, so the scroll view stays and just its content is made
        // shorter.
        if (frame.getHeight() < needed) {
            if (content->getHeight() > needed && content->getParent())
                content->getParent()->setChildFrame(content, withHeight(content->getFrame(), needed), true);
            return;
        }
        // The grid fits again: the scroll view goes and the grid takes its place.
        parent->removeChild(scroll);
        // The content must survive being taken out of the scroll view. This reference later passes
        // to the parent, or is released if the parent refuses the view.
        content->retain();
        scroll->setContentView(nullptr);
        content->setFrame(frame, true);
        setSetupView(content);
        scroll->release();
        if (!parent->addChild(content))
            content->release();
        return;
    }
    // Going from 5 cells to 8 colours appends entries 5, 6 and 7.
    for (int32_t i = n; i < m; ++i)
        appendColor(content);
    if (content->getHeight() <= frame.getHeight())
        return;
    // The grid has outgrown its place: it leaves the parent, moves to the origin and is wrapped in
    // a scroll view that takes over the old frame.
    if (!scroll) {
        parent->removeChild(content);
        content->setFrame(movedTo(content->getFrame(), 0, 0), false);
        auto* wrapper = new UScrollView(frame, kScrollStyle, content, kScrollHeader);
        // Gives up the controller's reference to the bare content, which the wrapper holds from
        // now on.
        setSetupView(wrapper);
        if (!parent->addChild(wrapper))
            wrapper->release();
    } else if (UView* client = content->getParent()) {
        // appendColor changed the frame on the content itself, so it is set once more through the
        // parent.
        client->setChildFrame(content, content->getFrame(), true);
    }
}

// Needs a set; update calls it just when the set itself is the sender.
void UColorSetController::refresh()
{
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i]->setColor(set_->getColor(int32_t(i)));
    // Into the fields' values without telling this controller, which would write every
    // name back into the set.
    for (size_t i = 0; i < nameFields_.size(); ++i)
        if (auto* text = dynamic_cast<UStringValue*>(nameFields_[i]->getValue()))
            text->setText(set_->getColorName(int32_t(i)).text());
}

void registerColorSetControllerClasses()
{
    // FShared is recorded as the parent class; the other base, UDescriptionClient, takes no part
    // in the registration.
    registerClass<UColorSetController>(FShared::classRecord(), &createDefaultInstance<UColorSetController>);
}

} // namespace lumetra
