#pragma once
// The skin preference page: a pop-up of the installed skins (the skin manager's list), the
// chosen skin's author, contact link and preview picture, a link to more skins, and on
// confirming, the chosen skin loaded by the application.

#include "framework/GPreference.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class ULabel;
class ULinkView;
class UOptionMenu;
class UScaledImage;
class UStringListValue;

class GSkinPrefView : public UView {
    LUMETRA_DECLARE_CLASS(GSkinPrefView, UView)
public:
    // The skin list's tag, under which the list tells the view of a new choice.
    static constexpr int32_t kListTag = 1;

    GSkinPrefView() : GSkinPrefView(URect()) {}
    // Scans the skins folders and builds the page at the rect's top left; the skin
    // manager must exist.
    explicit GSkinPrefView(const URect& frame);
    ~GSkinPrefView() override;

    // The list (tag 1) chose another skin: its information is shown.
    void update(CmObject* sender, int32_t hint) override;
    // Author, contact and preview of the pack at the index; nothing without a pack.
    void showSkinInfo(int32_t index);

    UStringListValue* getSkinList() const { return skinList_; }
    int32_t getShownIndex() const { return shownIndex_; }
    void setShownIndex(int32_t index) { shownIndex_ = index; }
    UOptionMenu* getPopup() const { return popup_; }
    ULabel* getAuthorText() const { return author_; }
    ULinkView* getContactLink() const { return contact_; }
    UScaledImage* getPreview() const { return preview_; }
    ULinkView* getMoreSkinsLink() const { return moreSkins_; }

private:
    UStringListValue* skinList_ = nullptr;
    int32_t shownIndex_ = -1;
    UOptionMenu* popup_ = nullptr;
    ULabel* author_ = nullptr;
    ULinkView* contact_ = nullptr;
    UScaledImage* preview_ = nullptr;
    ULinkView* moreSkins_ = nullptr;
};

class GSkinPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GSkinPreference, GPreference)
public:
    // The address behind "Get more skins!": none yet, so the link opens nothing.
    static constexpr const char* kMoreSkinsAddress = "";

    GSkinPreference();
    GSkinPreference(const GSkinPreference& other);
    CmObject* clone() const override { return new GSkinPreference(*this); }

    // The page's view, remembered until viewClosed (the editor owns it).
    GSkinPrefView* createView(const URect& frame);
    void viewClosed() { view_ = nullptr; }
    GSkinPrefView* getView() const { return view_; }
    // The chosen skin, when it is not the one loaded: the dialog is asked to close, then
    // the application loads the skin.
    void apply() override;

    // The editor's names for the two above.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void closeEditor() override { viewClosed(); }

    // Files the page as "Skins" in "User Interface" of the process-wide preference
    // manager; false without one.
    static bool addToPreferences();

private:
    GSkinPrefView* view_ = nullptr;
};

void registerSkinPreferenceClasses();

} // namespace lumetra
