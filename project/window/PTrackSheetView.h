#pragma once
// The track sheet laid out as printed pages: the table of rows and track columns split
// into X pages (groups of columns that fit the printable width) and Y pages (groups of
// rows), each page with its header. Layout is computed in quarter millimetres, so the
// screen and a printer share it; the screen shows one page at a time.

#include <cstdint>
#include <ctime>
#include <vector>

#include "ui/windows/UView.h"

namespace lumetra {

class FAttributes;
class MRoot;
class PTrackSheet;
class TTimeValue;
class UDrawDevice;
class UColumnList;
class UIntValue;
class UScaleView;
class UZoomValue;

class PTrackSheetView : public UView {
    LUMETRA_DECLARE_CLASS(PTrackSheetView, UView)
public:
    static constexpr double kDefaultPageWidth = 210.0; // mm, without a printer's answer
    static constexpr double kDefaultPageHeight = 296.0;
    static constexpr double kDefaultMargin = 10.0;
    static constexpr int32_t kBorder = 40; // pixels around the page
    static constexpr int32_t kTimeColumnWidth = 100;
    static constexpr int32_t kTrackColumnWidth = 120;
    static constexpr int32_t kLineHeight = 14; // layout units at data zoom 1
    static constexpr int32_t kMinLinesPerPage = 2;

    PTrackSheetView() : PTrackSheetView(nullptr, nullptr, nullptr, nullptr, nullptr) {}
    // Takes over one reference to each zoom value and to the threshold of the short-piece
    // option (the view makes one in seconds when there is none); the ruler is not owned.
    PTrackSheetView(MRoot* root, TTimeValue* domainSource, UZoomValue* zoom, UZoomValue* dataZoom, UScaleView* ruler,
                    TTimeValue* minTimeValue = nullptr);
    PTrackSheetView(const PTrackSheetView&) = delete;
    PTrackSheetView& operator=(const PTrackSheetView&) = delete;
    ~PTrackSheetView() override;

    // What the page headers date; the system clock unless a test pins it (null: the clock).
    using Clock = std::time_t (*)();
    static void setClock(Clock clock);

    PTrackSheet* getSheet() const { return sheet_; }
    UIntValue* getXPage() const { return xPage_; }
    UIntValue* getYPage() const { return yPage_; }
    UZoomValue* getZoom() const { return zoom_; }
    UZoomValue* getDataZoom() const { return dataZoom_; }
    TTimeValue* getMinTimeValue() const { return minTimeValue_; }
    int32_t getPenWidth() const { return penWidth_; }
    void setPenWidth(int32_t width);
    bool getRepeatTimeColumn() const { return repeatTimeColumn_; }
    void setRepeatTimeColumn(bool on);
    double getPageWidth() const { return pageWidth_; }
    double getPageHeight() const { return pageHeight_; }
    // Left, top, right, bottom in millimetres.
    const double* getMargins() const { return margins_; }
    // The list whose two columns' widths (time, tracks) the sheet's columns take; retained.
    void setHeaderColumns(UColumnList* list);
    UColumnList* getHeaderColumns() const { return headerColumns_; }
    int32_t getColumnWidth(int32_t column) const;

    // With queryPrinter the paper and margins come from the printer's page format (A4 with
    // 10 mm margins while there is none).
    void updatePageLayout(bool queryPrinter = false);
    void updateBounds() override;
    // The page inside its margins, in the view's local pixels.
    URect printableArea() const;
    void rebuildColumns();
    // The X and Y page counts also go into these boxes' titles; not owned.
    void setPageBoxes(UView* xBox, UView* yBox);
    void refreshPageCounts();
    int32_t linesPerPage() const;
    int32_t countYPages() const;
    int32_t countXPages() const;
    // The track column (1-based) an X page begins with; 0 past the last page.
    int32_t firstColumnOfXPage(int32_t xPage) const;

    bool activate(bool on) override;
    void draw(const URect& update) override;
    bool drawBackground(const URect& area) override;
    // Pages xFirst.. and yFirst.. (1-based) drawn on the device inside the area at the
    // scale (device units per layout unit); on the screen one page. On a printer each page
    // is drawn on the device it hands out for the page (vectors when the job is a PDF). False
    // when the first page asked for does not exist.
    bool drawPages(UDrawDevice& device, const URect& area, double scale, int32_t xFirst, int32_t xCount,
                   int32_t yFirst, int32_t yCount, bool screen);
    // Asks the print dialog for the Y pages and prints them on every X page; false when the
    // user cancelled or the printer failed.
    bool print();

    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    struct Texts;
    Texts pageTexts() const;
    void rebuildSheet();
    int32_t printableWidth() const;
    int32_t printableHeight() const;
    double lineHeight() const;
    double dataZoom() const;

    PTrackSheet* sheet_ = nullptr;
    MRoot* root_ = nullptr;
    int32_t penWidth_ = 2;
    UZoomValue* zoom_ = nullptr;
    UZoomValue* dataZoom_ = nullptr;
    double layoutScale_ = 1.0;
    bool repeatTimeColumn_ = true;
    double pageWidth_ = kDefaultPageWidth, pageHeight_ = kDefaultPageHeight;
    UScaleView* ruler_ = nullptr;
    std::vector<int32_t> columnWidths_; // 0 the time column, k track k
    UIntValue* yPage_ = nullptr;
    UIntValue* xPage_ = nullptr;
    double margins_[4] = {kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin};
    URect marginPixels_;
    UView* xPageBox_ = nullptr;
    UView* yPageBox_ = nullptr;
    TTimeValue* minTimeValue_ = nullptr;
    UColumnList* headerColumns_ = nullptr;
};

} // namespace lumetra
