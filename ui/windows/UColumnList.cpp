/*
 * Keeps the columns of a list view as an ordered, owning list, and answers where each column lies,
 * which are shown and which one sorts. A column is addressed in two ways: by its place in the
 * list, which moving changes, and by its number, which moving leaves alone. Lookups and sums run
 * through one visitor, and hidden columns take no room in horizontal positions. Changes of width
 * and visibility end in one announcement that says through temporary flag bits what changed. Both
 * classes can be stored in an archive or as attributes, and the list rebuilds the titles after
 * loading.
 */
#include "ui/windows/UColumnList.h"

#include "foundation/containers/CmBitSet.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"

namespace lumetra {

// --- UColumn -------------------------------------------------------------------------------

UColumn::UColumn(int32_t width, const char* name, int32_t minWidth, bool translateTitle)
    : width_(width), minWidth_(minWidth == -1 ? width : minWidth)
{
    setName(name, translateTitle);
}

// The base is default-constructed rather than copied, so the copy starts with shared-object state
// of its own.
UColumn::UColumn(const UColumn& other)
    : FShared(), width_(other.width_), minWidth_(other.minWidth_), name_(other.name_), title_(other.title_),
      number_(other.number_), flags_(other.flags_)
{
}

// The name is what gets stored and the title is what may be translated. A null name becomes an
// empty one, and a missing or empty translation leaves the title equal to the name.
void UColumn::setName(const char* name, bool translateTitle)
{
    name_ = name ? name : "";
    title_ = name_;
    if (translateTitle && !name_.isEmpty()) {
        const char* translated = tr(name_.text());
        if (translated && *translated)
            title_ = translated;
    }
}

bool UColumn::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!stream || version < 0 || version > kClassVersion)
        return false;
    // Everything is read into locals first, so a stream that ends early leaves the column as it
    // was.
    int32_t width = 0, minWidth = 0, number = 0;
    CmStr name;
    if (!stream->readInt32(width) || !stream->readInt32(minWidth) || !name.read(archive) ||
        !stream->readInt32(number))
        return false;
    int32_t flags = kMovable | kShown;
    if (version == 0) {
        // The older form held only whether the column may be moved.
        int16_t movable = 0;
        if (!stream->readInt16(movable))
            return false;
        flags = movable ? (flags | kMovable) : (flags & ~kMovable);
    } else if (!stream->readInt32(flags)) {
        return false;
    }
    width_ = width;
    minWidth_ = minWidth;
    number_ = number;
    flags_ = flags;
    // Only the name is stored, so the title equals it until the owning list runs retitle.
    setName(name.text(), false);
    return true;
}

// The order of the fields must match read, and the flags go out as 32 bits, the form read expects
// for any version above 0.
bool UColumn::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt32(width_) && stream->writeInt32(minWidth_) && name_.write(archive) &&
           stream->writeInt32(number_) && stream->writeInt32(flags_);
}

bool UColumn::saveAttributes(FAttributes& attributes)
{
    attributes.setInt("Width", width_);
    attributes.setInt("MinWidth", minWidth_);
    attributes.setInt("Number", number_);
    attributes.setInt("Flags", flags_);
    attributes.setString("Name", name_, true);
    return true;
}

bool UColumn::loadAttributes(FAttributes& attributes)
{
    // A missing width becomes 100 and a missing minimum 50, whatever the column held before.
    if (!attributes.getInt32("Width", width_))
        width_ = 100;
    if (!attributes.getInt32("MinWidth", minWidth_))
        minWidth_ = 50;
    attributes.getInt32("Number", number_);
    attributes.getInt32("Flags", flags_);
    CmStr name;
    if (attributes.getString("Name", name))
        setName(name.text(), false);
    return true;
}

// --- UColumnList ---------------------------------------------------------------------------

namespace {

// In owned mode the list holds the one reference a new column is created with and releases it on
// removal, which is why the callers that add a column do not release it.
CmLinkedList* newColumnList()
{
    auto* list = new CmLinkedList;
    list->setOwnershipMode(CmContainer::kModeOwned);
    return list;
}

} // namespace

UColumnList::UColumnList(uint16_t flags) : columns_(newColumnList()), flags_(flags) {}

// Clones the columns, so that changing a width or hiding a column in one list does not touch the
// other.
UColumnList::UColumnList(const UColumnList& other)
    : FShared(), columns_(newColumnList()), flags_(other.flags_), sortColumn_(other.sortColumn_)
{
    for (int32_t i = 0; i < other.countColumns(); ++i)
        columns_->addLast(other.getColumnAt(i)->clone());
}

UColumnList::~UColumnList() { delete columns_; }

// Turns list-wide permissions into the flags of one new column, which always starts shown. With a
// list that is movable and sortable and an argument of kSortable, the result is kShown and
// kMovable.
int32_t UColumnList::flagsFor(int32_t argument) const
{
    int32_t flags = UColumn::kShown;
    if ((flags_ & kMovable) && !(argument & kMovable))
        flags |= UColumn::kMovable;
    // The argument speaks in the list's bits: a bit it carries withholds that default.
    if ((flags_ & kSortable) && !(argument & kSortable))
        flags |= UColumn::kSortable;
    if ((flags_ & kHideable) && !(argument & kHideable))
        flags |= UColumn::kHideable;
    return flags;
}

bool UColumnList::addColumn(int32_t width, const char* name, int32_t minWidth, int32_t flags)
{
    if (width < 1)
        return false;
    auto* column = new UColumn(width, name, minWidth, flags_ & kTranslateTitles);
    // The count is taken before the column is added, so numbers start at 0 and a third column gets
    // 2.
    column->setNumber(countColumns());
    column->setFlags(flagsFor(flags));
    return columns_->addLast(column);
}

// Calls visit with each column and its place until one call answers true, and returns whether that
// happened. Visitors that need the whole list therefore end in false, often through a comma
// expression, and searches store their result just before answering true. A visitor must not add
// or remove columns, as the iterator is still walking the list.
template <class Visit>
bool UColumnList::each(Visit&& visit) const
{
    CmLinkedListIterator it(*columns_);
    for (int32_t index = 0; !it.isDone(); ++index)
        if (visit(static_cast<UColumn*>(it.next()), index))
            return true;
    return false;
}

bool UColumnList::insertFirstColumn(int32_t width, const char* name, int32_t minWidth, int32_t flags)
{
    if (width < 1)
        return false;
    // Makes room at the front: columns numbered 0, 1, 2 become 1, 2, 3.
    each([](UColumn* c, int32_t) { return c->setNumber(c->getNumber() + 1), false; });
    auto* column = new UColumn(width, name, minWidth, flags_ & kTranslateTitles);
    column->setFlags(flagsFor(flags));
    return columns_->addFirst(column);
}

bool UColumnList::removeShownColumnAt(int32_t index)
{
    UColumn* column = getShownColumn(index);
    if (!column)
        return false;
    // Read before the removal, because the list may release the last reference to the column.
    const int32_t number = column->getNumber();
    columns_->removeObject(column);
    // Closes the gap in the numbering: after number 1 is removed from 0, 1, 2, 3, the former 2 and
    // 3 become 1 and 2.
    each([number](UColumn* c, int32_t) {
        if (c->getNumber() > number)
            c->setNumber(c->getNumber() - 1);
        return false;
    });
    return true;
}

// Takes a column by identity and refuses null or one that is not in this list. The numbers of the
// others stay as they are.
bool UColumnList::removeColumn(UColumn* column)
{
    return column && columns_->containsIdentical(column) && columns_->removeObject(column);
}

void UColumnList::removeAllColumns() { columns_->removeAll(); }

int32_t UColumnList::countColumns() const { return columns_->getCount(); }

int32_t UColumnList::countShownColumns() const
{
    int32_t count = 0;
    each([&](const UColumn* c, int32_t) { return count += c->isShown() ? 1 : 0, false; });
    return count;
}

UColumn* UColumnList::getColumnAt(int32_t index) const { return static_cast<UColumn*>(columns_->at(index)); }

int32_t UColumnList::indexOf(const UColumn* column) const
{
    int32_t found = -1;
    each([&](const UColumn* c, int32_t i) { return c == column && (found = i, true); });
    return found;
}

UColumn* UColumnList::findColumn(int32_t number) const
{
    UColumn* found = nullptr;
    each([&](UColumn* c, int32_t) { return c->getNumber() == number && (found = c, true); });
    return found;
}

// The index counts shown columns only. It is counted down at each shown column, and the short
// circuit skips that for hidden ones: with shown, hidden, shown, index 1 finds the third column.
UColumn* UColumnList::getShownColumn(int32_t index) const
{
    UColumn* found = nullptr;
    if (index >= 0)
        each([&](UColumn* c, int32_t) { return c->isShown() && index-- == 0 && (found = c, true); });
    return found;
}

int32_t UColumnList::getShownColumnNumber(int32_t index) const
{
    const UColumn* column = getShownColumn(index);
    return column ? column->getNumber() : -1;
}

// The reverse of getShownColumnNumber; a hidden or unknown column gives -1.
int32_t UColumnList::getShownIndex(int32_t number) const
{
    int32_t shown = 0;
    int32_t found = -1;
    each([&](const UColumn* c, int32_t) {
        if (!c->isShown())
            return false;
        if (c->getNumber() == number)
            return found = shown, true;
        ++shown;
        return false;
    });
    return found;
}

// The index counts hidden columns too, but their widths are not added to x. With widths 100, 50
// (hidden) and 80, index 2 gives 100 to 180. A hidden column itself gets the extent it would fill
// if shown, here 100 to 150. When there is no such column, left and right stay untouched.
bool UColumnList::getColumnExtentAt(int32_t index, int32_t& left, int32_t& right) const
{
    int32_t x = 0;
    return each([&](const UColumn* c, int32_t i) {
        if (i == index) {
            left = x;
            right = x + c->getWidth();
            return true;
        }
        x += c->isShown() ? c->getWidth() : 0;
        return false;
    });
}

bool UColumnList::getColumnExtent(int32_t number, int32_t& left, int32_t& right) const
{
    int32_t x = 0;
    return each([&](const UColumn* c, int32_t) {
        if (c->getNumber() == number) {
            left = x;
            right = x + c->getWidth();
            return true;
        }
        x += c->isShown() ? c->getWidth() : 0;
        return false;
    });
}

// The right edge belongs to the next column: with shown widths 100 and 50, x 99 hits the first, x
// 100 the second and x 150 gives -1. Any x left of 0 counts as the first shown column.
int32_t UColumnList::getColumnAtPosition(int32_t x) const
{
    int32_t left = 0;
    int32_t found = -1;
    each([&](const UColumn* c, int32_t) {
        if (!c->isShown())
            return false;
        left += c->getWidth();
        return x < left && (found = c->getNumber(), true);
    });
    return found;
}

int32_t UColumnList::getTotalWidth() const
{
    int32_t total = 0;
    each([&](const UColumn* c, int32_t) { return total += c->isShown() ? c->getWidth() : 0, false; });
    return total;
}

void UColumnList::announce(uint16_t transient)
{
    // The change bits stand in flags_ only while changed runs, so that whoever is told can read
    // them there. All three are cleared afterwards and do not leak into the next announcement.
    flags_ |= transient;
    changed(kChangedHint);
    flags_ &= uint16_t(~(kOrderChanged | kDirectionChanged | kShownChanged));
}

// A width below the minimum is refused, not clamped.
bool UColumnList::setColumnWidth(int32_t number, int32_t width)
{
    UColumn* column = findColumn(number);
    if (!column || width < column->getMinWidth())
        return false;
    column->setWidth(width);
    announce(0);
    return true;
}

bool UColumnList::setMinWidth(int32_t number, int32_t minWidth)
{
    UColumn* column = findColumn(number);
    if (!column)
        return false;
    column->setMinWidth(minWidth);
    // Raising the minimum pulls the width along: width 60 with a new minimum of 80 becomes 80.
    // Only then is there something to announce.
    if (column->getWidth() < minWidth) {
        column->setWidth(minWidth);
        announce(0);
    }
    return true;
}

bool UColumnList::setColumnShown(int32_t number, bool shown)
{
    UColumn* column = findColumn(number);
    if (!column)
        return false;
    // A column that may not be hidden is treated as a request to show it, so trying to hide one
    // that is shown answers false and announces nothing.
    if (!column->hasFlag(UColumn::kHideable))
        shown = true;
    if (column->isShown() == shown)
        return false;
    column->setFlag(UColumn::kShown, shown);
    uint16_t transient = kShownChanged;
    // A hidden column cannot stay the sorting one. The sort falls back to number 0, and both
    // changes go out in the same announcement.
    if (!shown && number == sortColumn_) {
        sortColumn_ = 0;
        transient |= kOrderChanged;
    }
    announce(transient);
    return true;
}

// Bits are indexed by column number, not by place, and numbers outside the set are skipped. An
// empty list answers false and leaves the set alone.
bool UColumnList::getShownColumns(CmBitSet& set) const
{
    if (countColumns() == 0)
        return false;
    set.resize(countColumns());
    set.clearAll();
    each([&](const UColumn* c, int32_t) {
        if (c->isShown() && c->getNumber() >= 0 && c->getNumber() < set.getSize())
            set.set(c->getNumber());
        return false;
    });
    return true;
}

// The counterpart of getShownColumns. A hideable column whose number lies beyond the set is
// hidden, and however many columns change, there is one announcement at the end.
bool UColumnList::setShownColumns(const CmBitSet& set)
{
    bool changedAny = false;
    uint16_t transient = kShownChanged;
    each([&](UColumn* column, int32_t) {
        const int32_t number = column->getNumber();
        const bool shown = !column->hasFlag(UColumn::kHideable) ||
                           (number >= 0 && number < set.getSize() && set.test(number));
        if (column->isShown() == shown)
            return false;
        column->setFlag(UColumn::kShown, shown);
        changedAny = true;
        if (!shown && number == sortColumn_) {
            sortColumn_ = 0;
            transient |= kOrderChanged;
        }
        return false;
    });
    if (changedAny)
        announce(transient);
    return changedAny;
}

// The index is the place after the column has been taken out: moving A in A, B, C to 2 gives B, C,
// A. Values outside the list are clamped to its ends. The column keeps its number and its single
// reference, and nothing is announced here.
bool UColumnList::moveColumn(UColumn* column, int32_t index)
{
    if (!column || !columns_->containsIdentical(column))
        return false;
    const CmContainer::Mode mode = columns_->getOwnershipMode();
    columns_->setOwnershipMode(CmContainer::kModeNone); // taken out without being released
    columns_->removeObject(column);
    columns_->setOwnershipMode(mode);
    if (index < 0)
        index = 0;
    if (index > countColumns())
        index = countColumns();
    return columns_->insertAt(index, column);
}

bool UColumnList::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!stream || version < 0 || version > kClassVersion)
        return false;
    // The present columns go before anything is read, so a failed read does not bring them back.
    columns_->removeAll();
    if (!columns_->readElements(archive)) {
        columns_->removeAll();
        return false;
    }
    // The list owns its columns whatever mode was stored: lent references become ours.
    if (columns_->getOwnershipMode() == CmContainer::kModeNone)
        for (int32_t i = 0; i < countColumns(); ++i)
            columns_->at(i)->retain();
    columns_->setOwnershipMode(CmContainer::kModeOwned);
    for (int32_t i = 0; i < countColumns(); ++i) {
        // Only columns, and each one once: an owning list must not hold a column twice.
        CmObject* column = columns_->at(i);
        bool repeated = false;
        for (int32_t k = 0; k < i && !repeated; ++k)
            repeated = columns_->at(k) == column;
        if (!column->isA("UColumn") || repeated) {
            removeAllColumns();
            return false;
        }
    }
    if (version == 0) {
        // Version 0 holds the flags in a 32-bit word, of which the low 16 bits count, and no
        // sorting column.
        int32_t word = 0;
        if (!stream->readInt32(word))
            return false;
        flags_ = uint16_t(word & 0xFFFF);
        sortColumn_ = 0;
    } else {
        int16_t flags = 0, sortColumn = 0;
        if (!stream->readInt16(flags) || !stream->readInt16(sortColumn))
            return false;
        flags_ = uint16_t(flags);
        sortColumn_ = sortColumn;
    }
    // Columns come out of the archive with untranslated titles, so translation is switched on
    // whatever the stored flags say, and retitle applies it.
    flags_ |= kTranslateTitles;
    retitle();
    return true;
}

void UColumnList::retitle()
{
    const bool translate = flags_ & kTranslateTitles;
    each([translate](UColumn* c, int32_t) {
        // A copy, because setName overwrites the column's name while still using the text it was
        // given.
        const CmStr name = c->getName();
        c->setName(name.text(), translate);
        return false;
    });
}

// The flags pass through a signed 16-bit value, and read casts them back, so the top bit survives.
bool UColumnList::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && columns_->writeElements(archive) && stream->writeInt16(int16_t(flags_)) &&
           stream->writeInt16(sortColumn_);
}

bool UColumnList::saveAttributes(FAttributes& attributes)
{
    for (int32_t i = 0; i < countColumns(); ++i)
        attributes.appendObject("Columns", getColumnAt(i));
    attributes.setInt("Flags", flags_);
    attributes.setInt("SortingCol", sortColumn_);
    return true;
}

bool UColumnList::loadAttributes(FAttributes& attributes)
{
    // Stored columns replace the ones the owner made, so that restoring settings does
    // not list every column twice.
    CmObject* list = attributes.getObject("Columns");
    // Every column added below must bring one reference for this list. Objects from a stored
    // linked list are taken as already carrying it; for others it is retained here.
    const bool handsOver = list && list->isA("CmLinkedList");
    bool cleared = false;
    while (CmObject* object = attributes.getNextObject("Columns", "UColumn")) {
        if (!handsOver)
            object->retain();
        // Cleared only once a stored column turns up, so settings without columns leave the
        // present ones in place.
        if (!cleared) {
            columns_->removeAll();
            cleared = true;
        }
        // A file may name one column twice; the owning list holds each column once.
        if (columns_->containsIdentical(object)) {
            // Gives back the reference meant for the list, which already holds this column.
            object->release();
            continue;
        }
        columns_->addLast(object);
    }
    // Missing flags keep their present value, while a missing sorting column resets to 0.
    int16_t flags = 0;
    if (attributes.getInt16("Flags", flags))
        flags_ = uint16_t(flags);
    int16_t sortColumn = 0;
    sortColumn_ = attributes.getInt16("SortingCol", sortColumn) ? sortColumn : 0;
    retitle();
    return true;
}

void registerColumnListClasses()
{
    // The version given here is also the highest that read accepts. A changed storage layout needs
    // a higher one, and a branch in read for the old form.
    registerClass<UColumn>(FShared::classRecord(), &createDefaultInstance<UColumn>, UColumn::kClassVersion);
    registerClass<UColumnList>(FShared::classRecord(), &createDefaultInstance<UColumnList>,
                               UColumnList::kClassVersion);
}

} // namespace lumetra
