/*
 * Shows the media paths that no path filter resolves and turns one of them into a new filter: a
 * picked path fills the pattern field, Ascend widens the pattern, a chosen folder arms the button,
 * and a second press registers the filter. The controls report to update(), which picks the action
 * by the value's tag; table clicks are fed through the same function, except that an ordinary
 * filter is toggled directly. Filters sit in a process-wide list of plain pointers, while store()
 * owns the ones made here, so they outlast the dialog. A change to a filter is followed by
 * refreshUnresolved(), which works out the open paths again.
 */
#include "audio/editing/openers/PPathResolverDialog.h"

#include "foundation/object/FClass.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FRelativePath.h"
#include "project/document/PMovedMediaPaths.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDrawPort.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UColumnList.h"
#include "ui/windows/UController.h"

#include <algorithm>
#include <memory>

namespace lumetra {

namespace {

constexpr const char* kTitle = "Resolve Path-Names";
// Stands in the pattern field when the dialog opens with no unresolved path.
constexpr const char* kAllResolved = "all files resolved!";
constexpr const char* kChooseFolderText = "choose folder...";
// Left margin of the cell texts, and the least distance of the check mark from the cell's left
// edge.
constexpr int32_t kInset = 3;
// Grids and the dialog table's look; the tables keep no selection.
// Grid lines and the column titles above the rows.
constexpr int32_t kMatrixStyle = 0x400 | 0x800 | UScrollView::kHeader;
constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

// The filters the dialog made; the landed list only points at them.
std::vector<std::unique_ptr<PPathFilterTable>>& store()
{
    // Allocated once and not deleted, so the pointers in the filter list stay valid up to the end
    // of the process, whatever the order of static destruction.
    static auto* entries = new std::vector<std::unique_ptr<PPathFilterTable>>();
    return *entries;
}

// Gives back only the folder reference; the entry itself is deleted by the unique_ptr in store().
// The pointer is cleared, so a second call does nothing.
void freeEntry(PPathFilterTable* entry)
{
    if (entry->folder)
        entry->folder->release();
    entry->folder = nullptr;
}

std::string pathText(const FRelativePath& path)
{
    CmStr text;
    path.toString(text);
    return text.text();
}

// A path from the text of a field, as a folder or a file.
FNPath* pathFromText(const char* text, int16_t kind)
{
    // A null text counts as empty. Trailing slashes go, but a lone "/" stays because the loop
    // stops at one character.
    std::string t = text ? text : "";
    while (t.size() > 1 && t.back() == '/')
        t.pop_back();
    auto* p = new FNPath(kind);
    // Splits after the last slash: "/Media/Takes/" has become "/Media/Takes" and gives the folder
    // "/Media/" and the name "Takes". A text without a slash is a name only.
    const size_t slash = t.rfind('/');
    if (slash == std::string::npos) {
        p->setName(t.c_str());
    } else {
        p->setFolder(t.substr(0, slash + 1).c_str());
        p->setName(t.substr(slash + 1).c_str());
    }
    return p;
}

// Row n shows entry n of the dialog's unresolved list, so the row count must be set again whenever
// that list changes.
class PUnresolvedFileMatrixDef : public UMatrixDef {
public:
    explicit PUnresolvedFileMatrixDef(PPathResolverDialog* dialog) : dialog_(dialog) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override
    {
        const auto& list = dialog_->getUnresolved();
        if (!port || column != 0 || row < 0 || size_t(row) >= list.size())
            return true;
        port->drawTextInRect(pathText(*list[size_t(row)]).c_str(), cell, 1, kInset);
        return true;
    }
    bool editCell(const URect&, int32_t column, int32_t row, bool) override
    {
        // Only negative rows are stopped here; update() ignores a row past the end of the list.
        if (column == 0 && row >= 0)
            dialog_->clickFile(row);
        return true;
    }

private:
    PPathResolverDialog* dialog_; // the owner
};

// Reads the process-wide filter list directly, with no copy in between: a row number is the
// filter's index there, which clickFilter() and setProjectFilter() rely on.
class PPathFilterMatrixDef : public UMatrixDef {
public:
    explicit PPathFilterMatrixDef(PPathResolverDialog* dialog) : dialog_(dialog) {}
    bool drawCell(UDrawPort* port, const URect& cell, int32_t column, int32_t row) override
    {
        const auto& list = FRelativePath::filters();
        if (!port || row < 0 || size_t(row) >= list.size())
            return true;
        const PPathFilterTable& entry = *list[size_t(row)];
        if (column == 0) {
            if (entry.active)
                drawCheckMark(port, cell);
        } else if (column == 1) {
            port->drawTextInRect(entry.pattern.text(), cell, 1, kInset);
        } else if (column == 2 && entry.folder) {
            // A filter without a folder leaves its translation cell blank.
            CmStr full;
            entry.folder->getFullPath(full);
            port->drawTextInRect(full.text(), cell, 1, kInset);
        }
        return true;
    }
    bool editCell(const URect&, int32_t column, int32_t row, bool) override
    {
        if (column == 0 && row >= 0)
            dialog_->clickFilter(row);
        return true;
    }

private:
    // The check-mark picture, drawn rather than loaded: a short and a long stroke,
    // centred in the cell.
    static void drawCheckMark(UDrawPort* port, const URect& cell)
    {
        // In a cell 20 wide and 16 high at the origin, size is 8, left 6 and top 4: the strokes
        // run from (6,8) down to (8,12) and up to (14,4).
        const int32_t size = std::min(cell.getHeight() - 4, 8);
        const int32_t left = cell.left + std::max(kInset, (cell.getWidth() - size) / 2);
        const int32_t top = cell.top + (cell.getHeight() - size) / 2;
        port->moveTo(UPoint(left, top + size / 2));
        port->lineTo(UPoint(left + size / 3, top + size));
        port->lineTo(UPoint(left + size, top));
    }

    PPathResolverDialog* dialog_; // the owner
};

} // namespace

PPathResolverDialog::PPathResolverDialog(const std::vector<FRelativePath*>* paths, const FPath* folder)
    : UModalDialog(URect(0, 0, 400, 600), kStyle, tr(kTitle)), paths_(paths), start_(new FNPath(kPathFolder))
{
    setRunner(this);
    // Without a folder, start_ stays an empty folder path and the home folder is left as it was.
    if (folder) {
        // The cast assigns the FPath part only, since the source is known just as an FPath.
        static_cast<FPath&>(*start_) = *folder;
        auto* projectFolder = new FNPath(kPathFolder);
        static_cast<FPath&>(*projectFolder) = *folder;
        FRelativePath::setHomeFolder(projectFolder);
        projectFolder->release();
    }
    UScheme* scheme = getScheme();
    // Declared outside the if because scheme may point to it for the rest of the constructor.
    UScheme standard;
    if (!scheme)
        scheme = &standard;
    const int32_t m = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t bh = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t bw = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t ch = scheme->getMetric(SchemeMetric::kCheckBoxHeight);
    const int32_t rowHeight = scheme->getMetric(7);
    const int32_t w = getWidth();
    const int32_t inner = w - 2 * m;

    auto* fileColumns = new UColumnList();
    fileColumns->addColumn(400, "FileName", 20, 0);
    fileTable_ = new UMatrixView(URect(m, m, w - m, m + 140), kMatrixStyle, new PUnresolvedFileMatrixDef(this),
                                 fileColumns, 16);
    fileTable_->setRowHeight(rowHeight);
    addChild(fileTable_);
    auto* filterColumns = new UColumnList();
    filterColumns->addColumn(10, "Active", 10, 0);
    filterColumns->addColumn(250, "Filter", 20, 0);
    filterColumns->addColumn(350, "Translation", 20, 0);
    filterTable_ = new UMatrixView(URect(m, m + 150, w - m, m + 290), kMatrixStyle, new PPathFilterMatrixDef(this),
                                   filterColumns, 16);
    filterTable_->setRowHeight(rowHeight);
    addChild(filterTable_);

    // The running top edge of the rows below the tables, which cover m to m + 140 and m + 150 to m
    // + 290. Both lambdas capture it by reference, so raising y moves the next row.
    int32_t y = m + 300;
    auto button = [&](const char* text, int32_t tag, UIntValue** keep) {
        auto* value = new UIntValue(0, 1);
        value->setOwner(this, tag);
        auto* b = new UTextButton(URect(m, y, m + bw, y + bh), 0, value, text);
        addChild(b);
        if (keep)
            *keep = value;
        // The creating reference is dropped here, so a pointer handed out through keep is not
        // counted; the destructor accordingly leaves folderButtonValue_ alone.
        value->release();
        return b;
    };
    // Here the creating reference is kept in the member, and the destructor releases it. Edits
    // arrive with the tag kField, for which update() has no case.
    auto field = [&](UStringValue** keep, const char* text) {
        *keep = new UStringValue(text);
        (*keep)->setOwner(this, kField);
        addChild(new UTextEdit(URect(m + bw + m, y, w - m, y + bh), kFieldStyle, *keep, "", w - m - (m + bw + m)));
    };
    button("Strip Top", kStripTop, nullptr);
    // Needs fileTable_ to exist already, and has to come before the pattern field, which starts
    // with the first unresolved path.
    refreshUnresolved();
    field(&pattern_, unresolved_.empty() ? kAllResolved : pathText(*unresolved_.front()).c_str());
    y += bh + m;
    button("Ascend", kAscend, nullptr);
    field(&folder_, tr(kChooseFolderText));
    y += bh + m;
    folderButton_ = button("", kChooseFolder, &folderButtonValue_);
    // Gives the button its first label and tag; it was made with an empty text and needs both
    // folderButton_ and folderButtonValue_ set.
    setFolderButton(false);
    y += bh + m;
    // Each row holds the label, then the tag and the starting value of the box.
    const std::pair<const char*, std::pair<int32_t, int32_t>> boxes[] = {
        {"Copy Project Files into Project Folder", {kCopyProjectFiles, 1}},
        {"Enable Auto Rename", {kAutoRename, 0}},
        {"Reuse Existing Files", {kReuseFiles, 1}},
        {"Check existing Files for equality (takes time!)", {kCheckEquality, 0}},
        {"Copy all Files into Project Folder", {kCopyAllFiles, 0}},
        {"Always Remove Prepending Folders", {kRemovePrepending, 0}},
    };
    for (const auto& [text, spec] : boxes) {
        auto* value = new UIntValue(0, 1);
        // Set before the dialog becomes the owner, so the starting value does not reach update()
        // as if the user had clicked.
        value->setValue(spec.second);
        value->setOwner(this, spec.first);
        addChild(new UCheckBox(URect(m, y, m + inner, y + ch), value, tr(text)));
        // checks_ takes over the creating reference, so this value is not released here as a
        // button's is.
        checks_.emplace_back(spec.first, value);
        y += ch + m / 2;
    }
    addOkCancelButtons(kOk);
    // Fills the filter table and works out the unresolved paths once more through
    // refreshUnresolved().
    refreshFilters();
}

PPathResolverDialog::~PPathResolverDialog()
{
    for (auto& [tag, value] : checks_)
        value->release();
    if (pattern_)
        pattern_->release();
    if (folder_)
        folder_->release();
    start_->release();
    unresolved_.clear();
}

// Answers null for a tag that belongs to no check box.
UIntValue* PPathResolverDialog::getCheckValue(int32_t tag) const
{
    for (const auto& [t, value] : checks_)
        if (t == tag)
            return value;
    return nullptr;
}

int32_t PPathResolverDialog::getFolderButtonTag() const { return folderButtonValue_->getTag(); }

// One button serves two steps: its tag decides whether update() asks for a folder or adds the
// filter. Tag and label must change together, or the button would do something other than it says.
void PPathResolverDialog::setFolderButton(bool armed)
{
    folderButtonValue_->setOwner(this, armed ? kAddFilter : kChooseFolder);
    folderButton_->setName(armed ? "Add Filter" : "Choose Folder");
}

std::string PPathResolverDialog::ascend(const std::string& pattern)
{
    std::string t = pattern;
    const size_t star = t.find('*');
    const size_t dots = t.rfind("..");
    if (dots != std::string::npos && star != std::string::npos && dots + 3 == star)
        return t;
    // The first '/' after the first character, counted in that shorter text: the guard
    // keeps the top folder of the pattern.
    auto guard = [&] {
        const size_t first = t.size() > 1 ? t.find('/', 1) : std::string::npos;
        return first == std::string::npos ? first : first - 1;
    };
    if (star != std::string::npos && star + 1 == t.size() && t.rfind('/') != guard())
        t.erase(t.size() - std::min<size_t>(2, t.size()));
    const size_t b = t.rfind('/');
    if (b != std::string::npos && b > 0 && b < t.size() && b != guard()) {
        t.erase(b + 1);
        t += '*';
    }
    return t;
}

void PPathResolverDialog::update(CmObject* sender, int32_t hint)
{
    // Senders that are not values are ignored, since the tag is all that tells the controls apart.
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    (void)hint;
    switch (value->getTag()) {
    case kOk:
        if (value->getValue() != 0)
            requestClose();
        break;
    case kFileRow:
        if (value->getValue() >= 0 && size_t(value->getValue()) < unresolved_.size()) {
            pattern_->assign(pathText(*unresolved_[size_t(value->getValue())]).c_str());
            // The folder chosen earlier belonged to another pattern, so the field goes back to its
            // prompt.
            folder_->assign(tr(kChooseFolderText));
        }
        break;
    case kCopyProjectFiles:
        setProjectFilter(value->getValue());
        break;
    case kAscend:
        pattern_->assign(ascend(pattern_->getText().text()).c_str());
        break;
    case kChooseFolder:
        // The path handed back is released here after use; on null the field and the button stay
        // as they are.
        if (FPath* chosen = FNFileSystem::getNativeFileSystem().chooseFolder(tr("Choose Folder"), start_)) {
            folderChosen(*chosen);
            chosen->release();
        }
        break;
    case kAddFilter:
        addFilter();
        break;
    case kCancelTag:
        // The filters changed stay changed.
        requestClose();
        break;
    default:
        break;
    }
}

// Shows the folder and arms the button; no filter exists until the button is pressed again.
void PPathResolverDialog::folderChosen(const FPath& folder)
{
    CmStr full;
    folder.getFullPath(full);
    folder_->assign(full.text());
    setFolderButton(true);
}

void PPathResolverDialog::clickFile(int32_t row)
{
    // A temporary value carrying the row, with a range wide enough for any row number. It has no
    // owner, so update() is called by hand and runs once.
    UIntValue told(0, 0x7fffffff);
    told.setOwner(nullptr, kFileRow);
    told.setValue(row);
    update(&told, 0);
}

void PPathResolverDialog::clickFilter(int32_t row)
{
    const auto& list = FRelativePath::filters();
    if (row < 0 || size_t(row) >= list.size())
        return;
    PPathFilterTable* entry = list[size_t(row)];
    // The home entry is also shown by the "Copy Project Files" box, so its click goes the way of
    // that box with the opposite state, which keeps the two in step.
    if (entry == FRelativePath::getHomeEntry()) {
        UIntValue told(0, 1);
        told.setOwner(nullptr, kCopyProjectFiles);
        told.setValue(entry->active ? 0 : 1);
        update(&told, 0);
        return;
    }
    entry->active = !entry->active;
    filterTable_->redrawRow(row);
    refreshUnresolved();
}

// Reached from the check box and from a click on the home entry's row. In the first case the box
// already has the new state, in the second it is brought in line here.
void PPathResolverDialog::setProjectFilter(int32_t on)
{
    if (UIntValue* box = getCheckValue(kCopyProjectFiles); box && box->getValue() != (on ? 1 : 0)) {
        // Notifying is off during the change, because a report from the box would lead through
        // update() back into this function.
        box->setNotifying(false);
        box->setValue(on ? 1 : 0);
        box->setNotifying(true);
    }
    // Without a home entry only the box changes, and the unresolved list needs no new look.
    PPathFilterTable* home = FRelativePath::getHomeEntry();
    if (!home)
        return;
    home->active = on != 0;
    const auto& list = FRelativePath::filters();
    if (auto it = std::find(list.begin(), list.end(), home); it != list.end())
        filterTable_->redrawRow(int32_t(it - list.begin()));
    refreshUnresolved();
}

void PPathResolverDialog::addFilter()
{
    const std::string pattern = pattern_->getText().text();
    // A closing star makes the pattern stand for a folder; any other pattern names a single file
    // and needs a file as its translation.
    const bool folderPattern = !pattern.empty() && pattern.back() == '*';
    FNPath* translation = pathFromText(folder_->getText().text(), folderPattern ? kPathFolder : kPathFile);
    // A copy, so that going up to the file's parent folder for the check leaves the translation
    // itself untouched.
    FNPath test(*translation);
    if (!folderPattern)
        test.ascend();
    if (!FNFileSystem::getNativeFileSystem().folderExists(&test)) {
        translation->release();
        return; // nothing added; the button stays armed
    }
    if (const size_t n = pattern.rfind(".."); n != std::string::npos)
        for (size_t i = 0; i < n / 3 + 1; ++i)
            translation->descend(".", kPathFolder);
    auto entry = std::make_unique<PPathFilterTable>();
    entry->active = true;
    entry->pattern = CmStr(pattern.c_str());
    // The entry takes over the creating reference, which freeEntry() gives back later.
    entry->folder = translation;
    FRelativePath::registerFilter(entry.get());
    // A stored filter of the same pattern left the list: free it.
    auto& owned = store();
    // Has to run after registerFilter(), while the old entry is no longer listed, and before the
    // push_back: the new entry has the same pattern and would be freed as well.
    std::erase_if(owned, [&](const std::unique_ptr<PPathFilterTable>& e) {
        if (e->pattern.compare(entry->pattern) != 0)
            return false;
        freeEntry(e.get());
        return true;
    });
    // Moving the unique_ptr does not move the entry, so the pointer registered above stays valid.
    owned.push_back(std::move(entry));
    refreshFilters();
    setFolderButton(false);
}

// Keeps the paths for which findFilter() answers nothing, in their given order; null entries are
// skipped, and without paths_ the list is empty.
void PPathResolverDialog::refreshUnresolved()
{
    const int32_t old = int32_t(unresolved_.size());
    unresolved_.clear();
    if (paths_)
        for (FRelativePath* path : *paths_)
            if (path && !path->findFilter())
                unresolved_.push_back(path);
    const int32_t now = int32_t(unresolved_.size());
    fileTable_->setRowCount(now);
    // Rows that have just become empty must be redrawn too: going from 5 paths to 3 redraws rows 0
    // to 4, so the last two are wiped.
    lastRedrawn_ = std::max(old, now);
    for (int32_t row = 0; row < lastRedrawn_; ++row)
        fileTable_->redrawRow(row);
}

void PPathResolverDialog::refreshFilters()
{
    const int32_t count = int32_t(FRelativePath::filters().size());
    filterTable_->setRowCount(count);
    for (int32_t row = 0; row < count; ++row)
        filterTable_->redrawRow(row);
    // The set of filters decides which paths are open, so the file table follows each refresh of
    // this one.
    refreshUnresolved();
}

void PPathResolverDialog::close()
{
    closed_ = true;
    UModalDialog::close();
}

void PPathResolverDialog::resetStoreForTesting()
{
    auto& owned = store();
    for (auto& e : owned) {
        // The list is only offered as const, yet the pointers must leave it before the entries are
        // deleted, or it would keep dangling ones.
        auto& list = const_cast<std::vector<PPathFilterTable*>&>(FRelativePath::filters());
        std::erase(list, e.get());
        freeEntry(e.get());
    }
    owned.clear();
}

void runPathResolver(const std::vector<FRelativePath*>& paths, const FPath* projectFolder)
{
    // Without a window server (the command line) nobody could answer it.
    if (!UController::getController())
        return;
    // The dialog keeps a pointer to paths rather than a copy; that holds because the dialog is run
    // and released before this function returns.
    auto* dialog = new PPathResolverDialog(&paths, projectFolder);
    dialog->runModal();
    dialog->release();
}

void registerPathResolverDialog()
{
    // An instance from the factory has neither paths nor a folder: its file table is empty and it
    // does not set the home folder.
    registerClass<PPathResolverDialog>(UModalDialog::classRecord(), &createDefaultInstance<PPathResolverDialog>);
    // A moved project's media that no filter finds are offered to the resolver.
    setPathResolverRunner(&runPathResolver);
}

} // namespace lumetra
