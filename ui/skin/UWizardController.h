#pragma once
// Steps the user through a sequence of pages inside one skin template: the template holds
// a container named "steps", in which one page at a time is shown, and three buttons bound
// by name to the values "back", "next" and "cancel". Each page hears "WizardEntered" and
// "WizardLeaved" (with "back" 1 for a move to an earlier page), and at the end
// "WizardFinish" or "WizardCancel"; the next button reads "Finish" on the last page.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class UControl;
class UValue;
class UView;

class UWizardController : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(UWizardController, FShared)
public:
    // At the end the window holding the steps is asked to close.
    static constexpr uint32_t kWizardCloseAtFinish = 0x1;
    // The pages form a ring: back always possible, no last page.
    static constexpr uint32_t kWizardCyclic = 0x2;
    // Once built, the template's view grows so that the steps container holds every page.
    static constexpr uint32_t kWizardGrowToPages = 0x4;
    // A shown page takes the whole area of the steps container.
    static constexpr uint32_t kWizardPageFillsSteps = 0x8;
    static constexpr uint32_t kDefaultFlags = 13;
    static constexpr int32_t kNextTag = 1000;
    static constexpr int32_t kBackTag = 1001;
    static constexpr int32_t kCancelTag = -1;

    explicit UWizardController(uint32_t flags = kDefaultFlags);
    ~UWizardController() override;
    UWizardController(const UWizardController&) = delete;
    UWizardController& operator=(const UWizardController&) = delete;
    CmObject* clone() const override { return nullptr; }

    // Appends a page (retained until the wizard goes).
    void addPage(UView* page);
    int32_t countPages() const { return int32_t(pages_.size()); }
    int32_t getCurrentPage() const { return currentPage_; }
    UView* getStepsView() const { return stepsView_; }
    UControl* getNextControl() const { return nextControl_; }
    uint32_t getFlags() const { return flags_; }

    // False for an index outside the pages or before the steps container exists.
    bool showPage(int32_t index);
    void nextPage();
    void previousPage();
    void finish();
    bool canGoBack() const;
    bool isLastPage() const;

    // A pressed button: next, back or cancel.
    void update(CmObject* sender, int32_t hint) override;

    // The description client.
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }
    CmObject* getObject() override { return nullptr; }
    UValue* getValue(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;
    void viewCreated(UView* view, UIElement* element) override;

private:
    void tellPages(const char* name);

    std::vector<UView*> pages_;
    int32_t currentPage_ = -1;
    UValue* backValue_;
    UValue* nextValue_;
    UValue* cancelValue_;
    UView* stepsView_ = nullptr;
    UControl* nextControl_ = nullptr; // not counted
    uint32_t flags_;
};

void registerWizardControllerClass();

} // namespace lumetra
