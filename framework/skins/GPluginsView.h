#pragma once
// The information page of the plug-ins of one component category: a table of whether each
// component is enabled, its name, vendor, file, web site and contact address, the last two
// working as links through the help browser. GPluginsPreference is the page,
// GPluginsView the table view it shows, PluginsMatrixDef the table's cells.

#include "foundation/text/CmStr.h"
#include "framework/GPreference.h"
#include "ui/controls/UBaseView.h"
#include "ui/controls/UMatrixDef.h"

#include <cstdint>

namespace lumetra {

class FComponent;
class UMatrixView;

class PluginsMatrixDef : public UMatrixDef {
    LUMETRA_DECLARE_CLASS(PluginsMatrixDef, UMatrixDef)
public:
    enum Column : int32_t { kEnabled = 0, kDash, kName, kVendor, kFile, kWebsite, kContact, kColumnCount };

    explicit PluginsMatrixDef(const char* category = nullptr) : category_(category ? category : "") {}

    // The component of a row, or null when the list has shrunk.
    FComponent* componentAt(int32_t row) const;
    // A cell's full text (a link's address as the component gives it).
    static CmStr cellText(FComponent* component, int32_t column);
    // What the cell shows: the full text without a leading "http://" or "mailto:".
    static CmStr shownText(FComponent* component, int32_t column);
    // A web site that is a web address or a contact that is a mail address.
    static bool isLink(FComponent* component, int32_t column);

    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override;
    // A click: the check box toggles availability, a link opens.
    bool editCell(const URect& cell, int32_t column, int32_t row, bool fromKeyboard) override;
    // The link cursor over a link.
    bool mouseOverCell(int32_t column, int32_t row) override;

    const CmStr& getCategory() const { return category_; }

private:
    CmStr category_;
};

class GPluginsView : public UBaseView {
    LUMETRA_DECLARE_CLASS(GPluginsView, UBaseView)
public:
    static constexpr int32_t kEnabledWidth = 17;
    static constexpr int32_t kDashWidth = 20;
    static constexpr int32_t kMaxColumnWidth = 300;
    static constexpr int32_t kMinColumnWidth = 50;
    static constexpr int32_t kTextPadding = 4;
    static constexpr int32_t kMatrixStyle = 0xC1B;
    static constexpr int32_t kHeaderHeight = 16;
    static constexpr int32_t kMeasuringFont = 4;

    GPluginsView() = default;
    // Follows its parent's size; the table lists the category, with the web-site and
    // contact columns when asked.
    GPluginsView(const URect& frame, const char* category, bool withLinks);

    UMatrixView* getMatrix() const { return matrix_; }
    // The width a text column gets for its texts: the widest + 4, at most 300.
    static int32_t columnWidth(int32_t widestText);

private:
    UMatrixView* matrix_ = nullptr; // a child
};

class GPluginsPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GPluginsPreference, GPreference)
public:
    static constexpr int32_t kMinPageWidth = 300;

    GPluginsPreference() = default;
    GPluginsPreference(const GPluginsPreference& other) : GPreference(other), category_(other.category_) {}
    CmObject* clone() const override { return new GPluginsPreference(*this); }

    void setCategory(const char* category) { category_ = category ? category : ""; }
    const CmStr& getCategory() const { return category_; }
    GPluginsView* getView() const { return view_; }

    // The table in the frame, widened to 300 pixels when narrower; remembered, not owned.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    // Forgets the view and writes the category's availability to the settings, so that
    // what the check boxes changed outlives the run.
    void closeEditor() override;

private:
    CmStr category_;
    GPluginsView* view_ = nullptr;
};

void registerPluginsPageClasses();

} // namespace lumetra
