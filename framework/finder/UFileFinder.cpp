/*
 * Searches the disk for files and shows the hits in a table. The finder opens a walker suited to
 * the filter in beginSearch, hands out its entries one by one, and keeps a clone of each accepted
 * path. The name filter turns its controls into a pattern when applyOptions is called with
 * finished false, so that call has to come before accept is asked. The table definition draws the
 * kept paths, and its column numbers must agree with the list built by createColumns.
 */
#include "framework/finder/UFileFinder.h"

#include "foundation/containers/CmContainer.h"
#include "foundation/object/FClass.h"
#include "framework/finder/UFinderView.h"
#include "persistence/files/FFileType.h"
#include "persistence/files/FFileWalker.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/UFileSelector.h"
#include "persistence/streams/FFileStream.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"

namespace lumetra {

namespace {

constexpr int32_t kLeftAligned = 1;
constexpr int32_t kRightAligned = 2;
constexpr uint32_t kNameFieldStyle = 49;
constexpr int32_t kCaptionWidth = 60;
constexpr const char* kTitle = "Find File";
constexpr const char* kAll = "All";

// Gives null for a null object as well as for one of another class, so callers need just one test.
FNPath* asNativePath(CmObject* object)
{
    return object && object->isA("FNPath") ? static_cast<FNPath*>(object) : nullptr;
}

} // namespace

// --- The name filter -------------------------------------------------------------------

CmFileNameFilter::CmFileNameFilter(const char* name) : name_(new UStringValue(name)), case_(new UValue()) {}

CmFileNameFilter::~CmFileNameFilter()
{
    name_->release();
    case_->release();
    if (folder_)
        folder_->release();
}

bool CmFileNameFilter::accept(CmObject* object)
{
    FNPath* path = asNativePath(object);
    // Links are refused whatever their name. The matcher holds the pattern from the last
    // applyOptions call that started a search, not what is in the field now.
    return path && !path->isLink() && matcher_.match(path->getName());
}

const char* CmFileNameFilter::getTitle() { return kTitle; }

void CmFileNameFilter::showFolder()
{
    // The folder can be set before the options view is created, when there is no label yet.
    if (!folderLabel_)
        return;
    CmStr full;
    if (folder_ && folder_->getFullPath(full))
        folderLabel_->setName(full.text());
    else
        folderLabel_->setName(kAll);
}

// Takes over the caller's reference. If the same folder is passed again, the filter already holds
// one, so the extra reference is released.
void CmFileNameFilter::setSearchFolder(FNPath* folder)
{
    if (folder_ == folder) {
        if (folder)
            folder->release();
        return;
    }
    if (folder_)
        folder_->release();
    folder_ = folder;
    // The choice is remembered for the next options view. Without a folder an empty path is
    // stored, which overwrites the folder remembered before.
    if (folder_)
        folder_->storeAsDefault(kBasePathKey);
    else
        FNPath(kPathFolder).storeAsDefault(kBasePathKey);
    showFolder();
}

UView* CmFileNameFilter::createOptionsView()
{
    const int32_t m0 = finderMetric(SchemeMetric::kMargin), h = finderMetric(SchemeMetric::kDataFieldHeight);
    auto* view = new UView(URect(0, 0, 400, 50), nullptr);
    int32_t top = m0;
    nameField_ = new UTextEdit(URect(m0, top, 400 - m0, top + h), kNameFieldStyle, name_, "Name", kCaptionWidth);
    nameField_->setSizeMode(0x500);
    view->addChild(nameField_);
    top += h + m0;
    caseBox_ = new UCheckBox(URect(m0, top, 400 - m0, top + h), case_, "Case Sensitive");
    view->addChild(caseBox_);
    top += h + m0;
    folderButton_ = new UTextButton(URect(m0, top, m0 + 1, top + h), 0, nullptr, "Search Folder");
    // The button starts 1 wide and takes its real width from its title. The label is placed after
    // it: with a margin of 8 and a button 90 wide it starts at 2 * 8 + 90 = 106.
    folderButton_->sizeToChildren(0, 0);
    const int32_t buttonWidth = folderButton_->getWidth();
    // Makes this filter the receiver of the button's clicks; update() recognizes them by the tag.
    folderButton_->setOwner(this, kSearchFolderTag);
    folderButton_->setSizeMode(0x100);
    view->addChild(folderButton_);
    folderLabel_ = new ULabel(URect(2 * m0 + buttonWidth, top, 400 - m0, top + h), kAll, kLeftAligned, 0);
    folderLabel_->setSizeMode(0x500);
    view->addChild(folderLabel_);
    top += h + m0;
    // Three rows with margins around them replace the provisional height of 50: with a margin of 8
    // and a row height of 20, top is 92.
    view->setFrame(URect(0, 0, 400, top), false);

    FNPath remembered(kPathFolder);
    // A remembered folder that no longer exists is passed over and the current one stays. The
    // clone is needed because remembered is a local object.
    if (remembered.loadDefault(kBasePathKey) && FNFileSystem::getNativeFileSystem().folderExists(&remembered)) {
        if (folder_)
            folder_->release();
        folder_ = static_cast<FNPath*>(remembered.clone());
    }
    showFolder();
    return view;
}

void CmFileNameFilter::applyOptions(UView*, bool finished)
{
    // The pointers are null until createOptionsView has run, so a search without the options view
    // skips them.
    for (UControl* control : {nameField_, caseBox_, folderButton_})
        if (control)
            control->setEnabled(finished);
    if (finished)
        return;
    const CmStr& typed = name_->getText();
    // The typed text may occur anywhere in the name: "report" becomes "*report*", and an empty
    // field becomes "*", which matches each name.
    const CmStr pattern = typed.isEmpty() ? CmStr("*") : "*" + typed + "*";
    matcher_.setPattern(pattern.text());
    matcher_.setCaseSensitive(case_->getValue() != 0);
}

void CmFileNameFilter::update(CmObject* sender, int32_t hint)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value || value->getTag() != kSearchFolderTag || hint == UValue::kHintDestroyed) {
        CmObjectFilter::update(sender, hint);
        return;
    }
    if (value->getValue() == 0)
        return;
    // Resets the button for the next click. A notification caused by this reset ends at the test
    // for 0 above.
    value->setValue(0);
    UFileSelector selector(UFileSelector::kChooseFolder, "Set Search Folder", folder_);
    // If the dialog ends without a choice, chosen is null and the search goes back to all volumes.
    // A chosen path is cloned because setSearchFolder keeps it after the local selector is gone.
    FNPath* chosen = selector.run() > 0 ? selector.getPath(0) : nullptr;
    if (chosen && folder_ && chosen->isSamePath(*folder_))
        return;
    setSearchFolder(chosen ? static_cast<FNPath*>(chosen->clone()) : nullptr);
}

// --- The type filter -------------------------------------------------------------------

CmFileTypeFilter::CmFileTypeFilter(CmContainer* types)
{
    // Without types the list stays empty and accept refuses each object.
    if (!types)
        return;
    CmIterator* it = types->newIterator();
    while (it && !it->isDone())
        if (auto* type = dynamic_cast<FFileType*>(it->next()))
            types_.push_back(type);
    delete it;
}

bool CmFileTypeFilter::accept(CmObject* object)
{
    FNPath* path = asNativePath(object);
    if (!path)
        return false;
    const FFileType& type = path->getFileType();
    for (const FFileType* wanted : types_)
        if (wanted->matches(type))
            return true;
    return false;
}

const char* CmFileTypeFilter::getTitle() { return kTitle; }

// --- The table -------------------------------------------------------------------------

bool UFileFinderDef::drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row)
{
    FNPath* path = asNativePath(resultAt(row));
    if (!path || !port)
        return false;
    URect at(cell.left + 3, cell.top, cell.right - 3, cell.bottom);
    CmStr text;
    switch (column) {
    case 0: port->drawTextInRect(path->getName(), at, kLeftAligned, 0); return true;
    case 1:
        path->copyFolder(text);
        port->drawTextInRect(text.text(), at, kLeftAligned, 0);
        return true;
    case 2: {
        int32_t left = 0, right = 0;
        // The size is aligned to the column's own extent when it is known: 450 to 550 gives a text
        // area of 453 to 547. Otherwise the inset cell is used.
        UColumnList* columns = view_ ? view_->getColumnList() : nullptr;
        if (columns && columns->getColumnExtent(2, left, right))
            at = URect(left + 3, cell.top, right - 3, cell.bottom);
        // The whole byte count: files pass 2 GiB.
        char size[64];
        // A double holds whole byte counts exactly up to 2^53.
        formatFileSize(double(FNFileSystem::getNativeFileSystem().getFileSize64(path)), size, sizeof size);
        port->drawTextInRect(size, at, kRightAligned, 0);
        return true;
    }
    default: return false;
    }
}

// --- The finder ------------------------------------------------------------------------

UFileFinder::UFileFinder(CmObjectFilter* filter) { addFilter(filter); }

UFileFinder::UFileFinder(const char* name) { addFilter(new CmFileNameFilter(name)); }

UFileFinder::~UFileFinder()
{
    delete walker_;
    // The copies go while this class still is what made them.
    clearResults();
    releaseDropped();
}

void UFileFinder::beginSearch(CmObjectFilter* filter)
{
    // Drops a walker left by a search that did not reach endSearch.
    delete walker_;
    walker_ = nullptr;
    if (auto* names = dynamic_cast<CmFileNameFilter*>(filter)) {
        if (FNPath* folder = names->getSearchFolder()) {
            // The walker gets a reference of its own, so the filter can change its folder during
            // the search.
            folder->retain();
            walker_ = new FFileWalker(folder);
        } else {
            walker_ = new FFileWalker(kAllVolumeKinds);
        }
    } else {
        walker_ = new FFileWalker(kHardDisks);
    }
    walker_->reset();
}

void UFileFinder::endSearch()
{
    delete walker_;
    walker_ = nullptr;
}

// Returns null when there is no walker or it has run out. Folders are returned as candidates too,
// and also update the status line.
CmObject* UFileFinder::nextCandidate()
{
    FPath* entry = walker_ ? walker_->next() : nullptr;
    if (entry && entry->isFolder()) {
        CmStr full;
        if (entry->getFullPath(full))
            setStatus(full.text());
    }
    return entry;
}

bool UFileFinder::addResult(CmObject* object)
{
    // The entry comes from the walker, which is deleted when the search ends, so the result list
    // is given a clone to own.
    return object && addOwnedResult(object->clone());
}

UFinderDef* UFileFinder::createMatrixDef() { return new UFileFinderDef(this); }

UColumnList* UFileFinder::createColumns()
{
    // The order fixes the numbers drawCell switches on: 0 name, 1 path, 2 size.
    auto* columns = new UColumnList(3);
    columns->addColumn(150, "Name", 10, 0);
    columns->addColumn(300, "Path", 10, 0);
    columns->addColumn(100, "Size", 10, 0);
    return columns;
}

void registerFileFinderClasses()
{
    registerClass<CmFileNameFilter>(CmObjectFilter::classRecord(), &createDefaultInstance<CmFileNameFilter>);
    registerClass<CmFileTypeFilter>(CmObjectFilter::classRecord(), &createDefaultInstance<CmFileTypeFilter>);
    registerClass<UFileFinderDef>(UFinderDef::classRecord(), &createDefaultInstance<UFileFinderDef>);
    registerClass<UFileFinder>(UFinder::classRecord(), &createDefaultInstance<UFileFinder>);
}

} // namespace lumetra
