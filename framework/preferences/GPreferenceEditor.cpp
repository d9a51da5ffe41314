#include "framework/preferences/GPreferenceEditor.h"

#include "foundation/object/FClass.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/trees/GTree.h"
#include "framework/trees/GTreeInformer.h"
#include "framework/trees/GTreeListScrollView.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"

#include <algorithm>

namespace lumetra {

namespace {

constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int16_t kFollowHeight = 0xA00;
constexpr int16_t kFollowWidth = 0x500;
constexpr int16_t kAttachRightBottom = 0xC00;
constexpr int32_t kInformerFlags = 7;
constexpr int32_t kViewFlags = 11;
constexpr int32_t kViewerFlags = 19;
constexpr int32_t kScrollFlags = 16;
constexpr int32_t kViewerFlag = 32;
constexpr int32_t kLeftTop = 17;

UTranslatedString kTitle{"Preferences"};
UTranslatedString kSelectEntry{"Select an entry..."};

int32_t metric(UScheme* scheme, int32_t n)
{
    if (scheme)
        return scheme->getMetric(n);
    UScheme standard;
    return standard.getMetric(n);
}

UControl* pushButton(UScheme* scheme, const URect& at, const char* title, CmObject* owner, int32_t tag)
{
    UView* made = scheme ? scheme->createControl(0, at, 0, nullptr, title) : nullptr;
    auto* control = dynamic_cast<UControl*>(made);
    if (!control) {
        if (made)
            made->release();
        control = new UControl(at, title, nullptr);
    }
    control->setOwner(owner, tag);
    control->setSizeMode(kAttachRightBottom);
    return control;
}

URect localRect(const UView* view) { return URect(0, 0, view->getWidth(), view->getHeight()); }

} // namespace

GPreferenceEditor::GPreferenceEditor(GTree* tree, int32_t pageIndex)
    : UModalDialog(URect(0, 0, kWidth, kHeight), kStyle, kTitle.getText()), tree_(tree)
{
    UScheme* scheme = getScheme();
    const int32_t m = metric(scheme, SchemeMetric::kMargin);
    const int32_t h = metric(scheme, SchemeMetric::kButtonHeight);
    const int32_t b = metric(scheme, SchemeMetric::kButtonWidth);
    const int32_t w = getWidth(), height = getHeight();

    auto* outer = new UFrame(URect(m, m, w - m, height - h - 2 * m), 2, "");
    outer->setSizeMode(kFollowAllEdges);
    addChild(outer);
    URect column = localRect(outer);
    column.inset(m, m);
    column.right = column.left + kTreeWidth;
    treeView_ = new GTreeListScrollView(column, new GTreeInformer(tree, kInformerFlags), kViewFlags, kViewerFlags, kScrollFlags);
    treeView_->setSizeMode(kFollowHeight);
    outer->addChild(treeView_);
    viewer_ = treeView_->getViewer();
    viewer_->setViewerFlags(kViewerFlag);
    viewer_->addDependent(this);
    viewer_->sizeToContent();
    const int32_t client = treeView_->getClientRect().getWidth();
    if (viewer_->getWidth() + m > client) {
        column.right += viewer_->getWidth() + m - client;
        treeView_->setFrame(column, false);
    }

    const int32_t right = outer->getWidth() - m;
    title_ = new UTextDisplay(URect(column.right + m, column.top, right, column.top + kTitleHeight), 2, nullptr, "", 0);
    title_->setSizeMode(kFollowWidth);
    title_->setAlignment(UTextDisplay::kAlignCentre);
    if (scheme) {
        title_->setTextBrush(scheme->getBrush(32));
        UFont font = scheme->getFont(6);
        font.setColor(UColor(3));
        title_->setFont(font);
    }
    outer->addChild(title_);
    pageFrame_ = new UFrame(URect(column.right + m, title_->getFrame().bottom + m, right, column.bottom + 1), 3, "");
    pageFrame_->setSizeMode(kFollowAllEdges);
    outer->addChild(pageFrame_);

    addHelpButton("preferences");
    URect at(w - m - b, height - m - h, w - m, height - m);
    at.offset(-2 * (b + m), 0);
    UControl* applyButton = pushButton(scheme, at, tr("Apply"), this, kTagApply);
    applyButton->sizeToChildren(0, 0);
    addChild(applyButton);
    const int32_t defaultsRight = applyButton->getFrame().left - m;
    UControl* defaults =
        pushButton(scheme, URect(defaultsRight - b, at.top, defaultsRight, at.bottom), tr("Defaults"), this, kTagDefaults);
    addChild(defaults);
    addOkCancelButtons(kOkTag, kCancelTag);

    // The first page.
    int32_t index = pageIndex;
    if (index == -1 && !FDefaultPool::lookupInt(kSection, kFocusKey, index))
        index = 0;
    const std::vector<GTreeEntry*> pages = pageEntries();
    GTreeEntry* chosen = nullptr;
    if (index >= 0 && index < int32_t(pages.size()))
        chosen = pages[size_t(index)];
    else if (!pages.empty())
        chosen = pages.front();
    if (chosen) {
        viewer_->selectEntry(chosen);
        if (!page_)
            showSelectedPage();
    }
}

GPreferenceEditor::~GPreferenceEditor()
{
    for (GPreference* preference : edited_)
        preference->closeEditor();
    if (page_) {
        if (page_->getParent())
            page_->getParent()->removeChild(page_);
        page_->release();
        page_ = nullptr;
    }
    for (auto& [entry, page] : pages_)
        page->release();
    pages_.clear();
    if (viewer_) {
        viewer_->removeDependent(this);
        const std::vector<GTreeEntry*> pages = pageEntries();
        GTreeEntry* selected = viewer_->getSelectedEntry();
        int32_t focus = 0;
        if (selected)
            focus = int32_t(std::find(pages.begin(), pages.end(), selected) - pages.begin());
        FDefaultPool::setInt(kSection, kFocusKey, focus);
    }
}

std::vector<GTreeEntry*> GPreferenceEditor::pageEntries() const
{
    std::vector<GTreeEntry*> pages;
    if (tree_)
        GPreferenceManager::collectPageEntries(tree_, pages);
    return pages;
}

void GPreferenceEditor::noteEdited(GPreference* preference)
{
    if (std::find(edited_.begin(), edited_.end(), preference) == edited_.end())
        edited_.push_back(preference);
}

UView* GPreferenceEditor::buildPage(GTreeEntry* entry)
{
    UScheme* scheme = getScheme();
    const int32_t m = metric(scheme, SchemeMetric::kMargin);
    const URect frame = localRect(pageFrame_);
    GPreference* own = GPreferenceManager::preferenceOf(entry);
    if (!own) {
        std::vector<GPreference*> items;
        bool holds = false;
        for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling()) {
            GPreference* preference = GPreferenceManager::preferenceOf(child);
            if (!preference)
                continue;
            holds = true;
            if (!preference->isItem())
                continue;
            // Stable: before the first placed item whose sort key compares greater.
            auto at = std::find_if(items.begin(), items.end(), [&](GPreference* placed) {
                return placed->getSortKey().compare(preference->getSortKey()) > 0;
            });
            items.insert(at, preference);
        }
        if (!holds)
            return nullptr;
        URect row(m, m, frame.getWidth() - 2 * m, m + metric(scheme, SchemeMetric::kDataFieldHeight));
        std::vector<UView*> controls;
        for (GPreference* item : items) {
            auto* control = dynamic_cast<UView*>(item->createEditor(row.left, row.top, row.right, row.bottom));
            if (!control)
                continue;
            noteEdited(item);
            controls.push_back(control);
            row.offset(0, m + control->getFrame().getHeight());
        }
        if (controls.empty())
            return nullptr;
        auto* page = new UView(URect(0, 0, 10, 10), "");
        for (UView* control : controls)
            page->addChild(control);
        page->sizeToChildren(m, m);
        return page;
    }
    auto* page = dynamic_cast<UView*>(own->createEditor(frame.left, frame.top, frame.right, frame.bottom));
    if (page)
        noteEdited(own);
    return page;
}

void GPreferenceEditor::showSelectedPage()
{
    if (page_) {
        pageFrame_->removeChild(page_);
        page_->release();
        page_ = nullptr;
        invalidateAll();
    }
    GTreeEntry* entry = viewer_->getSelectedEntry();
    if (!entry) {
        title_->setText("");
        for (GTreeEntry* page : pageEntries()) {
            viewer_->selectEntry(page);
            return;
        }
        return;
    }
    CmStr name;
    GPreferenceManager::pageNameOf(tree_, entry, name);
    title_->setText(name.text());
    UScheme* scheme = getScheme();
    const int32_t m = metric(scheme, SchemeMetric::kMargin);
    int32_t titleExcess = 0;
    if (scheme) {
        const int32_t needed = measureTextWidth(scheme->getFont(6), name.text()) + 2 * m;
        titleExcess = std::max(0, needed - title_->getFrame().getWidth());
    }
    UView* page = nullptr;
    auto cached = pages_.find(entry);
    if (cached != pages_.end()) {
        page = cached->second;
        if (page->getSizeMode() == uint32_t(kFollowAllEdges))
            page->setFrame(localRect(pageFrame_), false);
    } else {
        page = buildPage(entry);
        if (!page) {
            const URect frame = localRect(pageFrame_);
            auto* label = new ULabel(URect(frame.left + m, frame.top + m, frame.right, frame.bottom), kSelectEntry.getText(),
                                     kLeftTop, 0);
            label->sizeToChildren(0, 0);
            page = label;
        }
        pages_[entry] = page;
        const int32_t extraWidth = std::max(page->getFrame().getWidth() - pageFrame_->getWidth(), titleExcess);
        const int32_t extraHeight = page->getFrame().getHeight() - pageFrame_->getHeight();
        if (extraWidth > 0 || extraHeight > 0) {
            UPoint size;
            getSize(size);
            setSize(UPoint(size.x + std::max(extraWidth, 0), size.y + std::max(extraHeight, 0)));
        }
    }
    page->retain();
    pageFrame_->addChild(page);
    page_ = page;
}

void GPreferenceEditor::apply()
{
    for (GPreference* preference : edited_) {
        GTreeEntry* entry = tree_ ? tree_->findEntry(preference) : nullptr;
        if (preference->isItem() || (entry && pages_.count(entry)))
            preference->apply();
    }
}

void GPreferenceEditor::resetShownPage()
{
    GTreeEntry* entry = viewer_ ? viewer_->getSelectedEntry() : nullptr;
    if (!entry)
        return;
    if (GPreference* own = GPreferenceManager::preferenceOf(entry)) {
        if (!own->isItem())
            own->resetToDefault();
        return;
    }
    for (GTreeEntry* child = entry->getFirstChild(); child; child = child->getNextSibling())
        if (GPreference* preference = GPreferenceManager::preferenceOf(child); preference && preference->isItem())
            preference->resetToDefault();
}

void GPreferenceEditor::update(CmObject* sender, int32_t hint)
{
    if (sender && sender == viewer_) {
        showSelectedPage();
        return;
    }
    const auto* value = dynamic_cast<const UValue*>(sender);
    if (!value) {
        UModalDialog::update(sender, hint);
        return;
    }
    switch (value->getTag()) {
    case kTagApply:
        apply();
        return;
    case kOkTag:
        apply();
        FDefaultPool::save();
        close();
        return;
    case kCancelTag:
        close();
        return;
    case kTagDefaults:
        resetShownPage();
        return;
    default:
        return;
    }
}

void registerPreferenceEditorClass()
{
    registerClass<GPreferenceEditor>(UModalDialog::classRecord(), &createDefaultInstance<GPreferenceEditor>);
}

} // namespace lumetra
