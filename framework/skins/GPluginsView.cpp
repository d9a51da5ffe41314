/*
 * Shows the components of one category as a table and lets the user enable them or follow their
 * links. The view measures the shown texts to choose column widths, then gives a matrix view the
 * cell definition and the columns. The cell definition keeps only the category name and looks the
 * component up again by row for each draw, click and mouse move. A click on the check box changes
 * the component at once, but the change reaches the settings only when the page's closeEditor
 * runs.
 */
#include "framework/skins/GPluginsView.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "framework/trees/GHTMLBrowser.h"
#include "ui/controls/UMatrixView.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UFont.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UCursor.h"

#include <algorithm>
#include <cstring>

namespace lumetra {

namespace {

constexpr int32_t kDefaultMargin = 8;
// Stands in for the scheme's row height when there is no current scheme.
constexpr int32_t kDefaultRowHeight = 18;
constexpr int32_t kTextFont = 1;
constexpr int32_t kLinkColour = 31;
constexpr int32_t kLinkCursor = 4;
constexpr int32_t kLeftCentred = 1;

constexpr const char* kWebPrefix = "http://";
constexpr const char* kMailPrefix = "mailto:";

// Indexed by PluginsMatrixDef::Column, so the order must follow that enumeration. The first two
// entries are null because those columns are added with an empty title of their own.
const char* const kTitles[PluginsMatrixDef::kColumnCount] = {nullptr, nullptr, "Name", "Vendor",
                                                             "File", "Website", "Contact"};

// Returns a pointer into the given text, valid only as long as that text. With "mailto:" as
// prefix, "mailto:info" gives "info"; the comparison is case-sensitive and removes one prefix at
// most.
const char* strip(const char* text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return std::strncmp(text, prefix, n) == 0 ? text + n : text;
}

} // namespace

// --- PluginsMatrixDef ------------------------------------------------------------------------

FComponent* PluginsMatrixDef::componentAt(int32_t row) const
{
    // The row is the position within the category. Callers must expect null, since the lookup is
    // made afresh each time.
    return row < 0 ? nullptr : FComponentManager::findComponent(category_.text(), row);
}

// A null component, the check box column and a null field all give an empty text, so callers need
// no test of their own.
CmStr PluginsMatrixDef::cellText(FComponent* component, int32_t column)
{
    if (!component)
        return CmStr();
    const char* text = nullptr;
    switch (column) {
    case kDash: return CmStr("-");
    case kName: return component->getName();
    case kVendor: text = component->getVendor(); break;
    case kFile: {
        CmStr name;
        component->getModuleName(name);
        return name;
    }
    case kWebsite: text = component->getUrl(); break;
    case kContact: text = component->getEmail(); break;
    default: break;
    }
    return CmStr(text ? text : "");
}

// The stripped pointer points into the local string, so it is copied into the result before that
// string goes.
CmStr PluginsMatrixDef::shownText(FComponent* component, int32_t column)
{
    const CmStr full = cellText(component, column);
    if (column == kWebsite)
        return CmStr(strip(full.text(), kWebPrefix));
    if (column == kContact)
        return CmStr(strip(full.text(), kMailPrefix));
    return full;
}

bool PluginsMatrixDef::isLink(FComponent* component, int32_t column)
{
    if (!component || (column != kWebsite && column != kContact))
        return false;
    // The test is made on the full text, not on the shortened one that the cell shows.
    const CmStr full = cellText(component, column);
    return column == kWebsite ? GHTMLBrowser::isURL(full.text()) : GHTMLBrowser::isMailAddress(full.text());
}

// Answers true on each path, also when the port or the component is missing and nothing is drawn.
bool PluginsMatrixDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    FComponent* component = componentAt(row);
    if (!port || !component)
        return true;
    UScheme* scheme = UScheme::getCurrentScheme();
    if (column == kEnabled) {
        const bool available = component->isAvailable();
        draw3DFrame(scheme, port, cell, available);
        URect inner = cell;
        // The erased area is one pixel smaller on each side, which keeps the frame just drawn.
        inner.inset(1);
        port->eraseRect(inner);
        if (available) {
            // With the inner corner at (1, 1) the first stroke runs (3, 6), (5, 8), (10, 3) and
            // the third (3, 8), (5, 10), (10, 5), which makes the tick three pixels thick.
            port->setPen(UPen(UColor::kBlack));
            // Three strokes, each one pixel below the last.
            for (int32_t dy = 0; dy < 3; ++dy) {
                port->moveTo(UPoint(inner.left + 2, inner.top + 5 + dy));
                port->lineTo(UPoint(inner.left + 4, inner.top + 7 + dy));
                port->lineTo(UPoint(inner.left + 9, inner.top + 2 + dy));
            }
        }
        return true;
    }
    // The table set the row's text colour; the cell keeps it unless it shows a link.
    UFont font = scheme ? scheme->getFont(kTextFont) : UFont();
    font.setColor(port->getFont().getColor());
    if (isLink(component, column)) {
        font.addStyle(UFont::kUnderline);
        // A link in a selected row keeps the row's text colour and is marked by the underline
        // alone.
        if (scheme && !(view_ && view_->isRowSelected(row)))
            font.setColor(scheme->getColor(kLinkColour));
    }
    port->setFont(font);
    port->drawTextInRect(shownText(component, column).text(), cell, kLeftCentred, 0);
    return true;
}

// True means that the click was used; a vanished component or a cell that is neither check box nor
// link gives false.
bool PluginsMatrixDef::editCell(const URect&, int32_t column, int32_t row, bool)
{
    FComponent* component = componentAt(row);
    if (!component)
        return false;
    if (column == kEnabled) {
        // This changes the component itself, not a copy held by the page, so closing the page does
        // not undo it.
        component->setAvailable(!component->isAvailable());
        if (view_)
            view_->redrawRow(row);
        return true;
    }
    if (!isLink(component, column))
        return false;
    // The help browser opens only web and mail links, never through a shell.
    GHTMLBrowser* browser = GHTMLBrowser::getHelpBrowser();
    // A click on a link counts as used even when there is no browser to open it.
    if (!browser)
        return true;
    const CmStr full = cellText(component, column);
    // The web address is passed in full, while the mail address goes without its prefix and with
    // the component's name as second argument.
    if (column == kWebsite)
        browser->openURL(full.text());
    else
        browser->mailto(strip(full.text(), kMailPrefix), component->getName().text(), nullptr);
    return true;
}

bool PluginsMatrixDef::mouseOverCell(int32_t column, int32_t row)
{
    const bool link = isLink(componentAt(row), column);
    // Away from a link the cursor is set to null, so that the link cursor does not stay behind.
    if (view_)
        view_->setCursor(link ? UCursor::getThemeCursor(kLinkCursor) : nullptr);
    return link;
}

// --- GPluginsView ----------------------------------------------------------------------------

int32_t GPluginsView::columnWidth(int32_t widestText) { return std::min(widestText + kTextPadding, kMaxColumnWidth); }

GPluginsView::GPluginsView(const URect& frame, const char* category, bool withLinks)
    : UBaseView(frame, 0, nullptr)
{
    setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    UScheme* scheme = UScheme::getCurrentScheme();
    const int32_t rowHeight = scheme ? scheme->getMetric(7) : kDefaultRowHeight;
    const UFont measuring = scheme ? scheme->getFont(kMeasuringFont) : UFont();
    const char* name = category ? category : "";
    // The count is taken once and serves both the measuring and the number of rows. If the list
    // shrinks later, the surplus rows find no component and stay undrawn.
    const int32_t count = FComponentManager::countComponents(name);

    auto* columns = new UColumnList(UColumnList::kMovable | UColumnList::kTracksMouse | UColumnList::kTranslateTitles);
    columns->addColumn(kEnabledWidth, "", kEnabledWidth, 0);
    columns->addColumn(kDashWidth, "", kDashWidth, 0);
    // Without links the table ends at the file column and has five columns; with them it has
    // seven.
    const int32_t last = withLinks ? PluginsMatrixDef::kContact : PluginsMatrixDef::kFile;
    for (int32_t column = PluginsMatrixDef::kName; column <= last; ++column) {
        int32_t widest = 0;
        for (int32_t row = 0; row < count; ++row) {
            FComponent* component = FComponentManager::findComponent(name, row);
            // A component that is gone by now measures as an empty text, because shownText accepts
            // null.
            widest = std::max(widest, measureTextWidth(measuring, PluginsMatrixDef::shownText(component, column).text()));
        }
        // A widest text of 120 gives a column of 124; one of 298 would give 302 and is cut to 300.
        columns->addColumn(columnWidth(widest), kTitles[column], kMinColumnWidth, 0);
    }
    URect local;
    getLocalRect(local);
    // The matrix fills the view's own rectangle and is attached on all four sides, so it follows
    // when the view is resized.
    matrix_ = new UMatrixView(local, kMatrixStyle, new PluginsMatrixDef(name), columns, kHeaderHeight);
    matrix_->setRowCount(count);
    matrix_->setRowHeight(rowHeight);
    matrix_->setSizeMode(int16_t(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom));
    addChild(matrix_);
}

// --- GPluginsPreference ----------------------------------------------------------------------

CmObject* GPluginsPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Only the right edge moves: left 10 and right 200 are 190 wide, so right becomes 310.
    if (right - left < kMinPageWidth)
        right = left + kMinPageWidth;
    view_ = new GPluginsView(URect(left, top, right, bottom), category_.text(), true);
    return view_;
}

void GPluginsPreference::closeEditor()
{
    // Closing without an open view writes nothing, and clearing the pointer first keeps a second
    // close from storing again.
    if (!view_)
        return;
    view_ = nullptr;
    FComponentManager::storeAvailability(category_.text());
}

void registerPluginsPageClasses()
{
    // Instances made this way start empty: the cell definition has an empty category, and the view
    // has no matrix.
    registerClass<PluginsMatrixDef>(UMatrixDef::classRecord(), &createDefaultInstance<PluginsMatrixDef>);
    registerClass<GPluginsView>(UBaseView::classRecord(), &createDefaultInstance<GPluginsView>);
    registerClass<GPluginsPreference>(GPreference::classRecord(), &createDefaultInstance<GPluginsPreference>);
}

} // namespace lumetra
