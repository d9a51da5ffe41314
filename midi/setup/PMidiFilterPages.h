#pragma once
// The preference pages of the record and thru filter ("Filter") and the chase filter
// ("Chase Events Filter"), both in the folder "MIDI". A page holds one on/off value per
// check box and the listed controllers; until "apply" its changes stay in the page. Its
// controls are bound to those values, so whatever changes a value, the page shows it.

#include "framework/GPreference.h"
#include "midi/setup/PMidiFilterSetup.h"
#include "ui/windows/UView.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class PControllerValue;
class UStringList;
class UValue;

class PMidiFilterView : public UView {
    LUMETRA_DECLARE_CLASS(PMidiFilterView, UView)
public:
    static constexpr int32_t kAddTag = 1000;
    static constexpr int32_t kRemoveTag = 1001;

    PMidiFilterView();
    ~PMidiFilterView() override;

    // Record boxes 0..6, thru boxes 7..13 (the bits of filterStates).
    UValue* getKindBox(int32_t bit) const { return kinds_[bit]; }
    UValue* getChannelButton(int32_t channel) const { return channels_[channel]; }
    // The controller chosen in the menu, and the buttons "Add" and "Remove".
    PControllerValue* getControllerMenu() const { return controllerMenu_; }
    UValue* getAddButton() const { return add_; }
    UValue* getRemoveButton() const { return remove_; }

    // The groups "Record", "Thru", "Channels" and "Controller" (0..3), which hold the
    // controls.
    UView* getGroup(int32_t index) const { return groups_[index]; }

    // The listed controllers by number and by name (the same rows, shown in the list
    // under the buttons), with their selection.
    const std::vector<int32_t>& getListedControllers() const { return listed_; }
    std::vector<CmStr> getListedNames() const;
    UStringList* getControllerList() const { return list_; }
    void selectRow(int32_t row, bool selected);

    void fill(const PMidiFilterSetup& filter);
    void readInto(PMidiFilterSetup& filter) const;
    // Appends the menu's controller unless it is listed already.
    void addController();
    // Removes every selected row, last first.
    void removeSelected();

    // The buttons were pressed.
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    void appendRow(int32_t controller);

    UValue* kinds_[14];
    UValue* channels_[16];
    PControllerValue* controllerMenu_;
    UValue* add_;
    UValue* remove_;
    UView* groups_[4];
    std::vector<int32_t> listed_;
    UStringList* list_ = nullptr; // a child of the controller group
};

class PMidiChaseFilterView : public UView {
    LUMETRA_DECLARE_CLASS(PMidiChaseFilterView, UView)
public:
    PMidiChaseFilterView();
    ~PMidiChaseFilterView() override;

    UValue* getKindBox(int32_t bit) const { return kinds_[bit]; }
    // The group "Filter", which holds the check boxes.
    UView* getGroup() const { return group_; }
    void setStates(int32_t chaseStates);
    int32_t getStates() const;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

private:
    UValue* kinds_[7];
    UView* group_;
};

class GMidiFilterPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GMidiFilterPreference, GPreference)
public:
    GMidiFilterPreference();
    ~GMidiFilterPreference() override;
    CmObject* clone() const override { return nullptr; }

    PMidiFilterView* getView() const { return view_; }
    // The page filled from a new default filter.
    void resetToDefault() override;
    // The page into the setup's filter.
    void apply() override;
    // The page, filled from the setup's filter (the preference keeps it until closeEditor).
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void closeEditor() override;
    // "MIDI Setup".
    bool getTitle(CmStr& text) const override;
    // The page's state while it is open, else the setup's filter.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    PMidiFilterView* view_ = nullptr;
};

class GMidiChaseFilterPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GMidiChaseFilterPreference, GPreference)
public:
    GMidiChaseFilterPreference();
    ~GMidiChaseFilterPreference() override;
    CmObject* clone() const override { return nullptr; }

    PMidiChaseFilterView* getView() const { return view_; }
    void resetToDefault() override;
    void apply() override;
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void closeEditor() override;
    // "Chase Setup".
    bool getTitle(CmStr& text) const override;
    bool saveAttributes(FAttributes& attributes) override;
    // With the page open an absent "chaseStates" shows the default, 65.
    bool loadAttributes(FAttributes& attributes) override;

private:
    PMidiChaseFilterView* view_ = nullptr;
};

void registerMidiFilterPageClasses();

} // namespace lumetra
