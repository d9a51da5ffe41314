#pragma once
// The info line's content for a selection of events: a row of editable fields with a
// label above each. The fields come from the event controller of the selected event's
// class (or the shared controller of several events of one class), which says how many
// there are, their titles and a control for each.

#include <cstdint>
#include <vector>

#include "foundation/text/CmStr.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UView.h"

namespace lumetra {

class CmContainer;
class MEditContextHolder;
class MEvent;
class MEventController;
class MRoot;

class PEventInfoView : public UView {
    LUMETRA_DECLARE_CLASS(PEventInfoView, UView)
public:
    static constexpr int32_t kFieldWidth = 75;
    static constexpr int32_t kTextBrush = 34;
    static constexpr int32_t kLabelFont = 2;
    static constexpr int32_t kFieldFont = 5;
    static constexpr int32_t kTextColour = 10;
    // State: no controller or no fields, nothing to show.
    static constexpr int16_t kNothingToShow = 0x1;

    // The fields of the selection's one event, or of its events together; the holder
    // resolves each element's context and gives the root whose tempo matters.
    PEventInfoView(const URect& rect, CmContainer* selection, MEditContextHolder* holder);
    PEventInfoView(const PEventInfoView&) = delete;
    PEventInfoView& operator=(const PEventInfoView&) = delete;
    // The fields go first, then the controller and the event held.
    ~PEventInfoView() override;
    CmObject* clone() const override { return nullptr; }

    // Every time field takes the domain.
    void setDomain(const TTimeDomain& domain);
    const TTimeDomain& getDomain() const { return domain_; }
    // Only the root and its tempo and signature tracks are heard; their notifications go
    // to the relative time fields and the controller.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& area) override;

    int16_t getState() const { return state_; }
    bool isEmpty() const { return (state_ & kNothingToShow) != 0; }
    MEventController* getController() const { return controller_; }
    // The one event the fields show; none for several.
    MEvent* getShownEvent() const;
    MRoot* getRoot() const { return root_; }
    const std::vector<CmStr>& getLabels() const { return labels_; }
    // The left edge of each label's field.
    const std::vector<int32_t>& getLabelLefts() const { return labelLefts_; }

    // The width of a plain time field: the text of a seconds time in the field font with
    // room on both sides, measured once a run and never smaller.
    static int32_t getTimeFieldWidth() { return timeFieldWidth_; }
    static void resetForTesting();
    // Where the first field goes (m: the scheme's metric 0); each next one moves right by
    // the previous field's width and m.
    static URect firstFieldRect(int32_t m, int32_t height);

private:
    void measureTimeField();
    // Field i at the next rect, which then moves on past it.
    void addField(int32_t index, URect& next);

    TTimeDomain domain_;
    std::vector<CmStr> labels_;
    std::vector<int32_t> labelLefts_;
    std::vector<int32_t> labelWidths_;
    MRoot* root_ = nullptr; // not retained: the project outlives its editors' info lines
    MEventController* controller_ = nullptr;
    // The shown event, retained while the fields show it unless the controller owns it.
    MEvent* heldEvent_ = nullptr;
    int16_t state_ = 0;

    static inline int32_t timeFieldWidth_ = 0;
    static inline bool timeFieldMeasured_ = false;
};

} // namespace lumetra
