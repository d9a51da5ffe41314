/*
 * Lays the track table out in quarter millimetres and draws it page by page, on the screen or a
 * printer, through one routine. The sheet supplies the rows, the header list the column widths and
 * the zoom values the scale; their changes arrive in update(), which recomputes what depends on
 * them and repaints. Page counts follow from paper, margins, column widths, data zoom and row
 * count, so a change to one of these has to end in refreshPageCounts(). Columns must exist before
 * pages are counted. The fitting rule of firstColumnOfXPage() is repeated in drawPages(), and the
 * two have to stay in step.
 */
#include "project/window/PTrackSheetView.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "model/MRoot.h"
#include "persistence/attributes/FAttributes.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/window/PTrackSheet.h"
#include "transport/values/TTimeValue.h"
#include "ui/controls/UScale.h"
#include "ui/controls/UScaleView.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UScheme.h"
#include "ui/print/UPrinter.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {

// Named colours and the scheme's font of the table.
constexpr int32_t kBlack = 0, kWhite = 1;
constexpr int32_t kDataFont = 9;
// Longest title or editor text put into a page header: a text of 500 chars keeps its first 450.
constexpr size_t kTextLimit = 450;
enum Align : int32_t { kCentred = 0, kLeft = 1, kRight = 2 };

// Null becomes an empty string, since a std::string cannot be built from a null pointer.
std::string cut(const char* text)
{
    std::string s = text ? text : "";
    if (s.size() > kTextLimit)
        s.resize(kTextLimit);
    return s;
}

// An audio event's description goes before its name; without one, and for other events, getName()
// is used. A null event gives an empty text.
const char* eventName(MEvent* event)
{
    if (auto* audio = dynamic_cast<MAudioEvent*>(event); audio && audio->getDescription())
        return audio->getDescription();
    return event ? event->getName() : "";
}

// Shared by all views in the process, so a test that pins it has to put null back afterwards.
PTrackSheetView::Clock gClock = nullptr;

} // namespace

// Takes effect at the next drawPages(); nothing is repainted here.
void PTrackSheetView::setClock(Clock clock) { gClock = clock; }

// Copies taken once for each drawPages() call, so all pages of a print job carry the same texts.
struct PTrackSheetView::Texts {
    std::string title, editor, heading;
};

// The order matters: the page values and the sheet come first, then the columns, then
// updatePageLayout(true), which counts pages from all of them and reads columnWidths_[0].
PTrackSheetView::PTrackSheetView(MRoot* root, TTimeValue* domainSource, UZoomValue* zoom, UZoomValue* dataZoom,
                                 UScaleView* ruler, TTimeValue* minTimeValue)
    : UView(URect(0, 0, 10, 10), nullptr), root_(root), zoom_(zoom), dataZoom_(dataZoom), ruler_(ruler),
      minTimeValue_(minTimeValue)
{
    if (!minTimeValue_) {
        minTimeValue_ = new TTimeValue(gSecondsDomain, true);
        // The time is set while the value still counts in seconds; the switch to the source's
        // domain comes after.
        minTimeValue_->setTime(TTime(gSecondsDomain, PTrackSheet::kDefaultMinTime));
        if (domainSource)
            minTimeValue_->setDomain(domainSource->getDomain());
    }
    minTimeValue_->addDependent(this);
    sheet_ = new PTrackSheet(root, domainSource, nullptr);
    yPage_ = new UIntValue(1, 1);
    xPage_ = new UIntValue(1, 1);
    yPage_->setValue(1);
    xPage_->setValue(1);
    yPage_->addDependent(this);
    xPage_->addDependent(this);
    // Either zoom may be null, as with the default constructor; updatePageLayout() and dataZoom()
    // then fall back to fixed zooms.
    for (UZoomValue* value : {zoom_, dataZoom_})
        if (value)
            value->addDependent(this);
    // Changes of the sheet reach its owner's update(), which knows the sheet by its pointer.
    sheet_->setOwner(this);
    rebuildColumns();
    updatePageLayout(true);
}

// The view leaves each value's dependents before giving up its reference, so a value that lives on
// elsewhere cannot notify a destroyed view.
PTrackSheetView::~PTrackSheetView()
{
    for (UIntValue* value : {yPage_, xPage_}) {
        value->removeDependent(this);
        value->release();
    }
    for (UZoomValue* value : {zoom_, dataZoom_})
        if (value) {
            value->removeDependent(this);
            value->release();
        }
    // Drops both the dependency on the list and the reference retained for it.
    setHeaderColumns(nullptr);
    minTimeValue_->removeDependent(this);
    minTimeValue_->release();
    // Cleared before the release, in case another holder keeps the sheet alive.
    sheet_->setOwner(nullptr);
    sheet_->release();
}

// Only the marks inside the cells use this width. No column or line moves, so the page counts
// stand and a repaint is enough.
void PTrackSheetView::setPenWidth(int32_t width)
{
    penWidth_ = width;
    invalidateAll();
}

void PTrackSheetView::setRepeatTimeColumn(bool on)
{
    if (on == repeatTimeColumn_)
        return;
    repeatTimeColumn_ = on;
    // A repeated time column takes room on each X page after the first. With default widths on 760
    // units, such a page holds 5 tracks with it and 6 without.
    refreshPageCounts();
    invalidateAll();
}

// The width is in layout units before data zoom. An index outside the table gives 0.
int32_t PTrackSheetView::getColumnWidth(int32_t column) const
{
    return column >= 0 && size_t(column) < columnWidths_.size() ? columnWidths_[size_t(column)] : 0;
}

void PTrackSheetView::setHeaderColumns(UColumnList* list)
{
    // Needed for more than speed: the old list is released before the new one is retained, so
    // passing the same list again could drop its last reference.
    if (list == headerColumns_)
        return;
    if (headerColumns_) {
        headerColumns_->removeDependent(this);
        headerColumns_->release();
    }
    headerColumns_ = list;
    if (headerColumns_) {
        headerColumns_->retain();
        headerColumns_->addDependent(this);
        // Attaching counts as a change, so the list's present widths replace the old ones at once.
        update(headerColumns_, UColumnList::kChangedHint);
    }
}

namespace {

// The header's column at the position (0 the time column, 1 the tracks), or the default.
int32_t headerWidth(const UColumnList* list, int32_t index, int32_t fallback)
{
    const UColumn* column = list ? list->getColumnAt(index) : nullptr;
    return column ? column->getWidth() : fallback;
}

} // namespace

// Scales the table only; the page header keeps its size.
double PTrackSheetView::dataZoom() const { return dataZoom_ ? dataZoom_->getZoom() : 1.0; }
double PTrackSheetView::lineHeight() const { return kLineHeight * dataZoom(); }

// Four layout units make a millimetre: the default paper and margins give 4 * (210 - 20) = 760
// units across and 4 * (296 - 20) = 1104 down.
int32_t PTrackSheetView::printableWidth() const { return int32_t(4 * (pageWidth_ - margins_[0] - margins_[2])); }
int32_t PTrackSheetView::printableHeight() const { return int32_t(4 * (pageHeight_ - margins_[1] - margins_[3])); }

// Turns paper, margins and zoom into pixels, resizes the view and recounts the pages. Without
// queryPrinter the paper and margins last found are kept.
void PTrackSheetView::updatePageLayout(bool queryPrinter)
{
    if (queryPrinter) {
        UPrinter printer;
        float paper[2];
        // A reported size of zero counts as no answer. Size and margins then fall back together,
        // so a default page never gets another paper's margins.
        if (printer.getPageGeometry(3, paper) && paper[0] > 0 && paper[1] > 0) {
            pageWidth_ = paper[0];
            pageHeight_ = paper[1];
            float topLeft[2], bottomRight[2];
            printer.getMargins(topLeft, bottomRight);
            // Stored in tenths of a millimetre.
            margins_[0] = topLeft[0] / 10;
            margins_[1] = topLeft[1] / 10;
            margins_[2] = bottomRight[0] / 10;
            margins_[3] = bottomRight[1] / 10;
        } else {
            pageWidth_ = kDefaultPageWidth;
            pageHeight_ = kDefaultPageHeight;
            for (double& margin : margins_)
                margin = kDefaultMargin;
        }
    }
    // The zoom is pixels per millimetre, so at 4 layoutScale_ becomes 1: one pixel for each
    // quarter millimetre.
    const auto z = float(zoom_ ? zoom_->getZoom() : UScaleView::kDefaultZoom);
    layoutScale_ = double(z) * 0.25;
    // Four distances kept in a rectangle's fields, not a rectangle: right and bottom are measured
    // inwards from the page's far edges.
    marginPixels_ = URect(int32_t(margins_[0] * z), int32_t(margins_[1] * z), int32_t(margins_[2] * z),
                          int32_t(margins_[3] * z));
    if (ruler_ && ruler_->getOrigin() != marginPixels_.left + 42)
        ruler_->setOrigin(marginPixels_.left + 42);
    // Starts from the present frame so that the position stays and only the size changes. At zoom
    // 4 a 210 mm page makes it 2 * 40 + 840 = 920 pixels wide.
    URect frame = frame_;
    frame.right = frame.left + 2 * kBorder + int32_t(pageWidth_ * z);
    frame.bottom = frame.top + 2 * kBorder + int32_t(pageHeight_ * z);
    // The margins may have changed while the paper has not, so an unchanged frame still needs a
    // repaint.
    if (frame == frame_) {
        invalidateAll();
        updateBounds();
        invalidateAll();
    } else if (UView* parent = getParent()) {
        // Inside a parent the resize goes through the parent, so that it learns of the new size.
        parent->setChildFrame(this, frame, true);
    } else {
        setFrame(frame, false);
    }
    // Comes last because the lines and columns that fit follow from the paper and margins settled
    // above.
    refreshPageCounts();
}

void PTrackSheetView::updateBounds()
{
    // The client area stays the whole frame, so that a scroll view shows the border and
    // the margins around the printable area; drawing keeps to printableArea.
    UView::updateBounds();
}

// At zoom 4 the default page runs from x = 40 + 40 = 80 to 920 - 80 = 840, which is its 760 layout
// units at scale 1.
URect PTrackSheetView::printableArea() const
{
    return URect(marginPixels_.left + kBorder, marginPixels_.top + kBorder,
                 frame_.getWidth() - kBorder - marginPixels_.right,
                 frame_.getHeight() - kBorder - marginPixels_.bottom);
}

// While the number of columns stays the same their widths are kept; otherwise the whole vector is
// filled afresh from the header list or the defaults.
void PTrackSheetView::rebuildColumns()
{
    // One more for the time column at index 0, so that track k sits at index k.
    const int32_t wanted = sheet_->getColumnCount() + 1;
    if (int32_t(columnWidths_.size()) == wanted)
        return;
    columnWidths_.assign(1, headerWidth(headerColumns_, 0, kTimeColumnWidth));
    columnWidths_.resize(size_t(wanted), headerWidth(headerColumns_, 1, kTrackColumnWidth));
}

// Takes the page header's 29 units and the table's title line off the height before dividing. By
// default (1104 - 29 - 15) / 14 gives 75, made even to 74, which is 37 rows.
int32_t PTrackSheetView::linesPerPage() const
{
    const double h = lineHeight();
    auto lines = int32_t((printableHeight() - 29 - int32_t(1 + h)) / h);
    // A row takes two lines; an even count keeps both on the same page.
    lines -= lines & 1;
    // Small paper or a large data zoom could leave zero or less, and countYPages() divides by
    // this.
    return std::max(lines, kMinLinesPerPage);
}

int32_t PTrackSheetView::countYPages() const
{
    // Rounds up, given an even number of lines per page: with 74 lines, 37 rows give 72 / 74 + 1 =
    // 1 page and 38 rows give 74 / 74 + 1 = 2.
    return (2 * sheet_->getRowCount() - 2) / linesPerPage() + 1;
}

// Fills pages from the left and notes where each new one starts. With 760 units and default
// widths, x reaches 700 after track 5 and 820 with track 6, so page 2 begins at 6 and, with the
// time column repeated, page 3 at 11.
int32_t PTrackSheetView::firstColumnOfXPage(int32_t xPage) const
{
    const double dz = dataZoom();
    const int32_t width = printableWidth();
    const auto timeWidth = int32_t(dz * columnWidths_[0]);
    int32_t x = timeWidth, page = 1;
    if (xPage == 1)
        return 1;
    for (size_t k = 1; k < columnWidths_.size(); ++k) {
        const auto w = int32_t(dz * columnWidths_[k]);
        x += w;
        // A column that exactly reaches the edge moves on as well; drawPages() stops at the same
        // test.
        if (x >= width) {
            ++page;
            // The column that did not fit opens the new page, after the time column if that is
            // repeated.
            x = w + (repeatTimeColumn_ ? timeWidth : 0);
            if (page == xPage)
                return int32_t(k);
        }
    }
    return 0;
}

// Asks for one page after another until no track begins it, so a table without tracks still has
// one page.
int32_t PTrackSheetView::countXPages() const
{
    int32_t pages = 1;
    while (firstColumnOfXPage(pages + 1) > 0)
        ++pages;
    return pages;
}

// The pointers are written to at each recount, so the boxes have to stay alive or be replaced by
// null.
void PTrackSheetView::setPageBoxes(UView* xBox, UView* yBox)
{
    xPageBox_ = xBox;
    yPageBox_ = yBox;
    refreshPageCounts();
}

void PTrackSheetView::refreshPageCounts()
{
    // The maxima are set first because the titles below read them back.
    yPage_->setMax(countYPages());
    xPage_->setMax(countXPages());
    auto title = [](UView* box, const char* form, int32_t pages) {
        if (!box)
            return;
        char text[32];
        std::snprintf(text, sizeof text, form, pages);
        box->setName(text);
        box->invalidateAll();
    };
    title(xPageBox_, "X Page (%d)", xPage_->getMax());
    title(yPageBox_, "Y Page (%d)", yPage_->getMax());
}

// The sheet goes first: the columns come from its track count, and the page counts from its rows
// and the columns.
void PTrackSheetView::rebuildSheet()
{
    sheet_->rebuild();
    // draw() paints nothing while the dirty flag is set.
    sheet_->clearDirty();
    rebuildColumns();
    refreshPageCounts();
    invalidateAll();
}

// Catches up on changes that came while the view was not shown, when update() left the sheet
// dirty. A sheet that is just being built is left alone.
bool PTrackSheetView::activate(bool on)
{
    if (on && (sheet_->getFlags() & PTrackSheet::kDirty) && !(sheet_->getFlags() & PTrackSheet::kBuilding))
        rebuildSheet();
    return UView::activate(on);
}

// Senders are told apart by pointer. The test for a null sender matters because the header list
// and the zoom values may be null themselves and would match it.
void PTrackSheetView::update(CmObject* sender, int32_t hint)
{
    if (sender == sheet_) {
        minTimeValue_->setDomain(sheet_->getDomain());
        // A changed project is built again at once while the sheet is shown.
        if (isShown())
            rebuildSheet();
        return;
    }
    if (sender && sender == headerColumns_) {
        if (!columnWidths_.empty()) {
            // One width from the list serves all the track columns; index 0 alone is the time
            // column.
            columnWidths_[0] = headerWidth(headerColumns_, 0, kTimeColumnWidth);
            std::fill(columnWidths_.begin() + 1, columnWidths_.end(),
                      headerWidth(headerColumns_, 1, kTrackColumnWidth));
        }
        refreshPageCounts();
        invalidateAll();
        return;
    }
    if (sender && sender == minTimeValue_) {
        // The sheet takes its threshold in seconds, whatever domain the value shows. The option's
        // on or off state is passed back unchanged, so only the threshold moves.
        const double seconds = gSecondsDomain.convertTime(minTimeValue_->getTime());
        if (sheet_->setShortEventOption(sheet_->getFlags() & PTrackSheet::kHideShortEnds, seconds)) {
            refreshPageCounts();
            invalidateAll();
        }
        return;
    }
    if (sender && (sender == zoom_ || sender == dataZoom_)) {
        // The paper is not asked for again, only the scale has changed. Data zoom comes this way
        // too, since it alters how many lines and columns fit.
        updatePageLayout();
        invalidateAll();
        return;
    }
    if (sender && (sender == xPage_ || sender == yPage_)) {
        // The values are themselves the page shown: draw() reads them, so a repaint turns the
        // page.
        invalidateAll();
        return;
    }
    UView::update(sender, hint);
}

PTrackSheetView::Texts PTrackSheetView::pageTexts() const
{
    Texts texts;
    // The document is the owner of the root. Without one the texts stay empty and the header shows
    // its labels alone.
    auto* document = root_ ? dynamic_cast<PArrangement*>(root_->getOwner()) : nullptr;
    if (!document)
        return texts;
    const CmStr& title = document->getDefaultTitle();
    // An untitled project is headed with the root's name.
    texts.title = cut(title.isEmpty() ? root_->getName() : title.text());
    texts.editor = cut(document->getAuthor().text());
    texts.heading = document->getCompany().text() ? document->getCompany().text() : "";
    return texts;
}

// Only the page is filled with white; the border of kBorder pixels around it is left as it is.
bool PTrackSheetView::drawBackground(const URect& area)
{
    UDrawPort port(this);
    port.focus();
    URect page;
    getFrameExtent(page);
    page.inset(kBorder, kBorder);
    port.setBrush(UBrush(kWhite));
    port.fillRect(page);
    if (UScheme* scheme = getScheme())
        scheme->drawListBoxFrame(&port, page, false);
    (void)area;
    return true;
}

void PTrackSheetView::draw(const URect& update)
{
    (void)update;
    // In these states the rows may be outdated or half built, so the page stays empty until
    // rebuildSheet() has run.
    if (sheet_->getFlags() & (PTrackSheet::kBuilding | PTrackSheet::kDirty))
        return;
    UDrawPort port(this);
    port.focus();
    URect area = printableArea();
    // The grid's right and bottom lines are drawn on these coordinates, so they are pulled in by
    // one pixel to stay within the area.
    area.right -= 1;
    area.bottom -= 1;
    drawPages(port, area, layoutScale_, xPage_->getValue(), 1, yPage_->getValue(), 1, true);
}

// X pages form the outer loop, so a printer gets all Y pages of the first group of tracks before
// the next group. Within a group, line runs on from one Y page to the next.
bool PTrackSheetView::drawPages(UDrawDevice& target, const URect& area, double s, int32_t xFirst, int32_t xCount,
                                int32_t yFirst, int32_t yCount, bool screen)
{
    const int32_t xPages = countXPages();
    if (xFirst < 1 || xFirst > xPages)
        return false;
    // s turns layout units into device units, t is the page header's larger scale, and c and h add
    // the data zoom for the table. On the screen at zoom 4 and data zoom 1 these are s = 1, t =
    // 1.2 and h = 14.
    const double dz = dataZoom(), t = 1.2 * s, c = s * dz, h = c * kLineHeight;
    UFont headerFont(UFont::kApplicationFont, int32_t(10 * t), UFont::kBold);
    UFont headingFont(UFont::kApplicationFont, int32_t(15 * t), UFont::kBold);
    headerFont.setColor(UColor(kBlack));
    headingFont.setColor(UColor(kBlack));
    UFont dataFont(UFont::kApplicationFont, 10);
    if (UScheme* scheme = getScheme())
        dataFont = scheme->getFont(kDataFont);
    dataFont.setColor(UColor(kBlack));
    dataFont.setSize(int32_t(c * dataFont.size));
    // At small scales the width would round to nothing: 2 * 0.3 gives 0, so at least 1 is used.
    const int32_t markWidth = std::max(int32_t(penWidth_ * c), 1);
    const auto top = int32_t(area.top + 28 * t);
    const int32_t width = printableWidth(), lpp = linesPerPage();
    const Texts texts = pageTexts();
    const int32_t rows = sheet_->getRowCount(), lines = 2 * rows;

    char date[64] = "";
    // Read once for each call, so all pages of a print job show the same time.
    const std::time_t now = gClock ? gClock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%d.%m.%Y  %H:%M:%S", &local);

    // Null for the screen or a device that is not a printer; those are drawn on directly, with no
    // page to begin or end.
    auto* printer = screen ? nullptr : dynamic_cast<UPrinter*>(&target);
    for (int32_t xp = xFirst; xp < xFirst + xCount && xp <= xPages; ++xp) {
        const int32_t firstColumn = firstColumnOfXPage(xp);
        const bool showTime = xp == 1 || repeatTimeColumn_;
        int32_t line = (yFirst - 1) * lpp;
        // An empty sheet gets past this test, so its page header is still drawn.
        if (rows > 0 && line >= lines)
            return false;
        for (int32_t yp = yFirst; yp < yFirst + yCount; ++yp) {
            // A printed page is drawn on the device the printer hands out for it: vectors for
            // a PDF, the page's pixels for pictures.
            UDrawDevice* pageDevice = printer ? printer->beginPageDevice() : &target;
            if (!pageDevice)
                return false;
            UDrawDevice& device = *pageDevice;
            // Header.
            device.setClipRect(area);
            device.setFont(headerFont);
            URect line1(area.left, area.top, area.right, area.top + headerFont.size);
            URect line2 = line1;
            line2.offset(0, int32_t(4 * t + headerFont.size));
            char text[64];
            std::snprintf(text, sizeof text, "Page %d - %d", yp, xp);
            device.drawTextInRect(text, line1, kRight, 0);
            device.drawTextInRect(("Project: " + texts.title).c_str(), line1, kLeft, 0);
            device.drawTextInRect(date, line2, kRight, 0);
            device.drawTextInRect(("Editor: " + texts.editor).c_str(), line2, kLeft, 0);
            device.setFont(headingFont);
            device.drawTextInRect(texts.heading.c_str(), URect(area.left, line1.top, area.right, line2.bottom),
                                  kCentred, 0);
            // Without rows the page ends after its header, but on a printer it still has to be
            // closed.
            if (rows == 0) {
                if (printer && !printer->endPage())
                    return false;
                break;
            }

            // Table: the title line, then two lines a row.
            device.setFont(dataFont);
            // Kept fractional so that rounding does not add up: with h = 12.6 lines starting at 33
            // fall on 33, 45, 58 and 70.
            double y = top;
            int32_t xEnd = area.left;
            // Calls cell for each column of this X page with its left and right edge, and leaves
            // the table's right edge in xEnd for the grid.
            auto walkColumns = [&](auto&& cell) {
                int32_t x = area.left, sum = 0;
                for (size_t k = 0; k < columnWidths_.size(); ++k) {
                    if (k == 0 ? !showTime : int32_t(k) < firstColumn)
                        continue;
                    // Whether a column fits is decided in layout units, with the same rounding as
                    // firstColumnOfXPage(). Summing device units instead could break pages
                    // differently on screen and paper, or lose a column between two pages.
                    sum += int32_t(dz * columnWidths_[k]);
                    if (sum >= width)
                        break;
                    const int32_t left = x;
                    x += int32_t(c * columnWidths_[k]);
                    cell(int32_t(k), left, x - 1);
                }
                xEnd = x;
            };
            // Index -1 is the title line. From 0 on, index / 2 is the row, and an even index is
            // the row's first line.
            auto drawLine = [&](int32_t index) {
                // Each line reaches one unit beyond its top and bottom, so that vertical marks
                // join across rows.
                const auto yTop = int32_t(y) - 1, yBottom = int32_t(y) + int32_t(h) + 1;
                walkColumns([&](int32_t k, int32_t left, int32_t right) {
                    const URect cellRect(left, yTop, right, yBottom);
                    URect clip = cellRect;
                    clip.intersect(area);
                    device.setClipRect(clip);
                    if (index < 0) {
                        if (k > 0) {
                            std::snprintf(text, sizeof text, "Track %d", k);
                            device.drawTextInRect(text, cellRect, kCentred, 0);
                        }
                        return;
                    }
                    PTrackSheetRow* row = sheet_->getRow(index / 2);
                    const bool first = (index & 1) == 0;
                    if (k == 0) {
                        if (first)
                            device.drawTextInRect(row->getTimeText().text(), cellRect, kCentred, 0);
                        return;
                    }
                    // A row may have fewer cells than the table has columns.
                    if (k - 1 >= row->getCellCount())
                        return;
                    TrackSheetCell& sheetCell = row->getCell(k - 1);
                    if (!sheetCell.event)
                        return;
                    // The marks are sized from the line height: with left = 100 and H = 16, the
                    // vertical stroke stands at 108, a corner ends at 116, and text beside a
                    // corner starts at 100 + 16 + 5 = 121.
                    const int32_t H = cellRect.getHeight(), M = H / 2, mx = left + M;
                    URect textRect(left + 3, yTop, right, yBottom);
                    UPen markPen(kBlack);
                    markPen.width = markWidth;
                    device.setPen(markPen);
                    // Down from the top of the line to its middle, then right: the mark that
                    // closes an event.
                    auto corner = [&] {
                        device.moveTo(UPoint(mx, yTop));
                        device.lineTo(UPoint(mx, yTop + M));
                        device.lineTo(UPoint(mx + M, yTop + M));
                    };
                    const uint8_t state = sheetCell.state;
                    // A sounding event is a stroke through both lines of the row; a starting one
                    // has it only in the second, below its time.
                    if (state == SheetCellSounding || (state == SheetCellStart && !first)) {
                        device.moveTo(UPoint(mx, yTop));
                        device.lineTo(UPoint(mx, std::min(yBottom, area.bottom)));
                    }
                    if ((state == SheetCellStart || state == SheetCellStartHiddenEnd) && first)
                        device.drawTextInRect(row->getTimeText().text(), textRect, kLeft, 0);
                    if (state == SheetCellStart && !first) {
                        textRect.left = left + H;
                        device.drawTextInRect(eventName(sheetCell.event), textRect, kLeft, 0);
                    }
                    // With the end hidden, the corner closes the event in its starting row, beside
                    // the name.
                    if (state == SheetCellStartHiddenEnd && !first) {
                        corner();
                        textRect.left = left + H + H / 3;
                        device.drawTextInRect(eventName(sheetCell.event), textRect, kLeft, 0);
                    }
                    // An end uses the row's first line only: the corner with the time next to it.
                    if (state == SheetCellEnd && first) {
                        corner();
                        textRect.left = left + H + H / 3;
                        device.drawTextInRect(row->getTimeText().text(), textRect, kLeft, 0);
                    }
                });
                y += h;
            };
            drawLine(-1);
            for (int32_t n = 0; n < lpp && line < lines; ++n, ++line)
                drawLine(line);

            // Grid.
            device.setClipRect(area);
            device.setPen(UPen(kBlack));
            // On a page that is not full the grid ends below the last line drawn, not at the foot
            // of the page.
            const int32_t yEnd = std::min(int32_t(y), area.bottom);
            walkColumns([&](int32_t k, int32_t left, int32_t) {
                // The time column has no title, so its left edge starts one line lower; the top
                // rule likewise begins at the first track when the time column is shown.
                device.moveTo(UPoint(left, k == 0 ? int32_t(top + h) : top));
                device.lineTo(UPoint(left, yEnd));
            });
            const int32_t xR = std::min(xEnd, area.right);
            device.moveTo(UPoint(xR, top));
            device.lineTo(UPoint(xR, yEnd));
            const auto xt = int32_t(area.left + c * columnWidths_[0]);
            device.moveTo(UPoint(showTime ? xt : area.left, top));
            device.lineTo(UPoint(xR, top));
            device.moveTo(UPoint(area.left, int32_t(top + h)));
            device.lineTo(UPoint(xR, int32_t(top + h)));
            device.moveTo(UPoint(area.left, yEnd));
            device.lineTo(UPoint(xR, yEnd));
            if (printer && !printer->endPage())
                return false;
            // A printer may be asked for more Y pages than there are; the last table line ends the
            // group.
            if (screen || line >= lines)
                break;
        }
    }
    return true;
}

bool PTrackSheetView::print()
{
    UPrinter printer;
    UPrinter::enableSettings();
    UPageRange range{countYPages(), 1};
    // When no document was begun there is none to end.
    if (!printer.beginDocument(&range))
        return false;
    // The printable area in device units, from the imageable area and its offset on the paper.
    float pixels[2], millimetres[2], offset[2];
    bool drawn = false;
    if (printer.getPageGeometry(0, pixels) && printer.getPageGeometry(1, millimetres) &&
        printer.getPageGeometry(4, offset) && millimetres[0] > 0 && millimetres[1] > 0) {
        // Device pixels per millimetre; a quarter of it is the scale for layout units.
        const double uX = double(pixels[0]) / double(millimetres[0]);
        const double uY = double(pixels[1]) / double(millimetres[1]);
        // Device coordinates start at the imageable area, so its offset comes off the margins.
        // With 2000 pixels over 200 mm, an offset of 50 and 10 mm margins, the area runs from 100
        // - 50 = 50 to 2000 + 50 - 100 = 1950, which is 760 units at scale 2.5.
        const URect area(int32_t(margins_[0] * uX - offset[0]), int32_t(margins_[1] * uY - offset[1]),
                         int32_t(pixels[0] + offset[0] - margins_[2] * uX),
                         int32_t(pixels[1] + offset[1] - margins_[3] * uY));
        drawn = drawPages(printer, area, uX * 0.25, 1, countXPages(), range.firstPage, range.pageCount, false);
    }
    // The document is ended whatever became of its pages.
    const bool ended = printer.endDocument();
    return drawn && ended;
}

// The chain stops at the first value that cannot be stored and returns false.
bool PTrackSheetView::saveAttributes(FAttributes& attributes)
{
    // Stored in seconds, so the number does not depend on the domain shown.
    const double seconds = gSecondsDomain.convertTime(minTimeValue_->getTime());
    return attributes.setInt("PenWidth", penWidth_) &&
           attributes.setFloat("Zoom", zoom_ ? zoom_->getZoom() : UScaleView::kDefaultZoom) &&
           attributes.setFloat("DataZoom", dataZoom()) && attributes.setInt("RepeatTimeCol", repeatTimeColumn_ ? 1 : 0) &&
           attributes.setInt("TimeColW", headerWidth(headerColumns_, 0, kTimeColumnWidth)) &&
           attributes.setInt("TrackColW", headerWidth(headerColumns_, 1, kTrackColumnWidth)) &&
           attributes.setFloat("MinTime", seconds) &&
           attributes.setInt("UseMinTime", (sheet_->getFlags() & PTrackSheet::kHideShortEnds) ? 1 : 0);
}

// Pen width, zooms and the repeated column change only when their key is found; the other settings
// start from defaults. The repaint is left to the layout and column steps at the end.
bool PTrackSheetView::loadAttributes(FAttributes& attributes)
{
    int32_t value = 0;
    double real = 0;
    if (attributes.getInt32("PenWidth", value))
        penWidth_ = value;
    if (attributes.getDouble("Zoom", real) && zoom_)
        zoom_->setZoom(real);
    if (attributes.getDouble("DataZoom", real) && dataZoom_)
        dataZoom_->setZoom(real);
    if (attributes.getInt32("RepeatTimeCol", value))
        repeatTimeColumn_ = value != 0;
    // These carry their defaults beforehand because the results of the reads below are not
    // checked.
    int32_t timeWidth = kTimeColumnWidth, trackWidth = kTrackColumnWidth, useMinTime = 0;
    attributes.getInt32("TimeColW", timeWidth);
    attributes.getInt32("TrackColW", trackWidth);
    attributes.getInt32("UseMinTime", useMinTime);
    double minTime = PTrackSheet::kDefaultMinTime;
    attributes.getDouble("MinTime", minTime);
    // Set before the time value, because update() takes the on or off state from the sheet when
    // that value changes.
    sheet_->setShortEventOption(useMinTime != 0, minTime);
    // Told to the view, whose answer keeps the sheet's option as just set.
    minTimeValue_->setTime(TTime(gSecondsDomain, minTime));
    if (useMinTime != 0)
        refreshPageCounts();
    updatePageLayout(true);
    if (headerColumns_) {
        // Their change notices reach the sheet's columns.
        headerColumns_->setColumnWidth(0, timeWidth);
        headerColumns_->setColumnWidth(1, trackWidth);
    } else {
        invalidateAll();
    }
    return true;
}

} // namespace lumetra
