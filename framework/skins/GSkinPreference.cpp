/*
 * Lets the user pick a skin from a pop-up menu, shows its author, contact and preview, and loads
 * it only when the page is applied. The view holds a reference to the list value and is its owner,
 * so a new choice arrives in update and goes on to showSkinInfo. The page's apply compares the
 * chosen index with the one last loaded, asks the window to close and then loads. A list index is
 * used directly as a pack index of the skin manager, so both must keep the same order.
 */
#include "framework/skins/GSkinPreference.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/ULinkView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UWindow.h"

#include <cstring>

namespace lumetra {

namespace {

UTranslatedString kAboutSkin{"About Skin"};
UTranslatedString kAuthor{"Author"};
UTranslatedString kContact{"Contact"};
UTranslatedString kPreview{"Preview"};
UTranslatedString kMoreSkins{"Get more skins!"};
UTranslatedString kUserInterface{"User Interface"};
UTranslatedString kSkins{"Skins"};

constexpr const char* kMailto = "mailto:";
// Must equal the length of kMailto: it limits the comparison and is also the number of characters
// skipped for the title.
constexpr int32_t kMailtoLength = 7;

// The scheme is asked on each call; the fallback serves when none is current.
int32_t metric(int32_t n, int32_t fallback)
{
    UScheme* scheme = UScheme::getCurrentScheme();
    return scheme ? scheme->getMetric(n) : fallback;
}

ULabel* makeLabel(const URect& rect, const char* text) { return new ULabel(rect, text, 0x1, 0x1); }

} // namespace

// --- GSkinPrefView --------------------------------------------------------------------------------

GSkinPrefView::GSkinPrefView(const URect& frame) : UView(frame, nullptr)
{
    const int32_t m = metric(SchemeMetric::kMargin, 8);
    const int32_t h = metric(SchemeMetric::kDataFieldHeight, 20);
    FSkinManager* manager = FSkinManager::getInstance();
    if (manager) {
        // The scan comes before the list is made, so that the list can show what it found.
        manager->scanSkins();
        skinList_ = manager->makeSkinList();
    } else {
        // Without a manager an empty list takes its place, and the code below needs no null test.
        skinList_ = new UStringListValue;
    }
    // The starting choice counts as already shown, so apply does nothing until the user picks
    // another entry.
    shownIndex_ = skinList_->getValue();
    skinList_->setOwner(this, kListTag);

    popup_ = new UOptionMenu(URect(m, m, m + 300, m + h), 0x2001, skinList_, "", 0);
    addChild(popup_);
    // With m = 8 and h = 20 the menu ends at 28 and the frame runs from 36 to 186. The author line
    // then takes 64 to 84, and the preview 112 to 172, inside the frame.
    const URect frameRect(m, 2 * m + h, m + 300, 2 * m + h + 150);
    addChild(new UFrame(frameRect, 3, kAboutSkin.getText()));

    addChild(makeLabel(URect(2 * m, 3 * m + 2 * h, 2 * m + 60, 3 * m + 3 * h), kAuthor.getText()));
    author_ = makeLabel(URect(3 * m + 60, 3 * m + 2 * h, 3 * m + 260, 3 * m + 3 * h), "");
    addChild(author_);

    addChild(makeLabel(URect(2 * m, 5 * m + 2 * h, 2 * m + 60, 5 * m + 3 * h), kContact.getText()));
    // Title and address stay empty until showSkinInfo fills them at the end of the constructor.
    contact_ = ULinkView::create(URect(3 * m + 60, 5 * m + 2 * h, 3 * m + 260, 5 * m + 3 * h), "", "");
    addChild(contact_);

    addChild(makeLabel(URect(2 * m, 9 * m + 2 * h, 2 * m + 60, 9 * m + 3 * h), kPreview.getText()));
    preview_ = new UScaledImage(URect(3 * m + 60, 9 * m + 2 * h, 3 * m + 180, 9 * m + 2 * h + 60), nullptr);
    addChild(preview_);

    moreSkins_ = ULinkView::create(URect(frameRect.left, frameRect.bottom + m, frameRect.left + 200,
                                         frameRect.bottom + m + h),
                                   kMoreSkins.getText(), GSkinPreference::kMoreSkinsAddress);
    addChild(moreSkins_);

    // Sizing needs all the children in place, and showSkinInfo writes to the author, contact and
    // preview controls, so both calls come last.
    sizeToChildren(0, 0);
    showSkinInfo(skinList_->getValue());
}

GSkinPrefView::~GSkinPrefView()
{
    if (skinList_) {
        // Others may still hold the list after this release. Without an owner it can no longer
        // report changes to a view that is gone.
        skinList_->setOwner(nullptr, 0);
        skinList_->release();
    }
}

void GSkinPrefView::update(CmObject* sender, int32_t hint)
{
    // The sender must be this view's list and carry its tag; other messages go to the base class.
    if (sender && sender == skinList_ && skinList_->getTag() == kListTag) {
        showSkinInfo(skinList_->getValue());
        return;
    }
    UView::update(sender, hint);
}

void GSkinPrefView::showSkinInfo(int32_t index)
{
    FSkinManager* manager = FSkinManager::getInstance();
    FSkinPack* pack = manager ? manager->getPack(index) : nullptr;
    // An index without a pack leaves the details of the previous skin on show.
    if (!pack)
        return;
    author_->setName(pack->author.text());
    author_->invalidate(URect(0, 0, author_->getWidth(), author_->getHeight()));
    const char* contact = pack->contact.text();
    // Both spellings give the same result: "mailto:info" and "info" each show "info" and link to
    // "mailto:info".
    if (std::strncmp(contact, kMailto, kMailtoLength) == 0) {
        contact_->setAddress(contact);
        contact_->setTitle(contact + kMailtoLength);
    } else {
        contact_->setTitle(contact);
        contact_->setAddress((CmStr(kMailto) + contact).text());
    }
    if (UBitmap* bitmap = pack->getPreview()) {
        preview_->setBitmap(bitmap);
        preview_->show();
    } else {
        // The old bitmap is not replaced, so the control is hidden to keep it from showing beside
        // another skin's details.
        preview_->hide();
    }
}

// --- GSkinPreference ------------------------------------------------------------------------------

GSkinPreference::GSkinPreference() : GPreference(kSkins.getText()) {}

// Only the base part is copied. The other page's view is not taken over, since apply would then
// act on a view this page did not make.
GSkinPreference::GSkinPreference(const GSkinPreference& other) : GPreference(other) {}

GSkinPrefView* GSkinPreference::createView(const URect& frame)
{
    view_ = new GSkinPrefView(frame);
    return view_;
}

CmObject* GSkinPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return createView(URect(left, top, right, bottom));
}

void GSkinPreference::apply()
{
    if (!view_)
        return;
    const int32_t index = view_->getSkinList()->getValue();
    // An unchanged choice neither closes the window nor loads anything.
    if (index == view_->getShownIndex())
        return;
    FSkinManager* manager = FSkinManager::getInstance();
    // A missing manager, pack or path ends the method before the window is asked to close, so the
    // dialog stays open.
    FSkinPack* pack = manager ? manager->getPack(index) : nullptr;
    FNPath* path = pack ? pack->getNativePath() : nullptr;
    if (!path)
        return;
    // Closing the dialog may destroy the view: it is kept until the load has answered.
    const FNPath skin(*path);
    // A local pointer is used from here on, because closing may change view_. There is no return
    // between retain and release, which keeps them paired.
    GSkinPrefView* view = view_;
    view->retain();
    if (UWindow* window = view->getWindow())
        window->requestClose();
    UApplication* application = UApplication::getApplication();
    // The index is recorded only after a successful load. After a failure it keeps its old value,
    // so the same choice can be applied again.
    if (application && application->loadSkin(skin))
        view->setShownIndex(index);
    view->release();
}

bool GSkinPreference::addToPreferences()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return false;
    // The folder list ends with a null pointer. The result tells the caller whether the manager
    // took the page.
    const char* path[] = {kUserInterface.getText(), nullptr};
    return manager->addPreference(new GSkinPreference, path, nullptr);
}

void registerSkinPreferenceClasses()
{
    registerClass<GSkinPrefView>(UView::classRecord(), &createDefaultInstance<GSkinPrefView>);
    registerClass<GSkinPreference>(GPreference::classRecord(), &createDefaultInstance<GSkinPreference>);
}

} // namespace lumetra
