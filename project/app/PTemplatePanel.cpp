/*
 * Gathers project files from the template folders into a row list and lets the user pick one in a
 * modal dialog. PTemplateList fills the rows and a parallel vector of paths once, in its
 * constructor; row 0 has no path, so row n belongs to path n - 1. The dialog turns its button
 * updates into a cancelled flag and a close, and chooseProjectTemplate reads flag and selection
 * after the modal run, before it releases the panel.
 */
#include "project/app/PTemplatePanel.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FFileSystem.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "foundation/text/UTranslator.h"
#include "project/app/PRowList.h"
#include "project/document/PProjectFiles.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

constexpr int16_t kFollowAllEdges = 0xF00;
constexpr int32_t kLabelHeight = 18;

// Compares the path texts after dropping trailing slashes, so "/a/b/" equals "/a/b". A lone "/" is
// kept, since stripping stops at one character.
bool sameFolder(const FNPath& a, const FNPath& b)
{
    std::string x = a.nativePath(), y = b.nativePath();
    while (x.size() > 1 && x.back() == '/')
        x.pop_back();
    while (y.size() > 1 && y.back() == '/')
        y.pop_back();
    return x == y;
}

// The folders in order: the bundle's, then those of the settings folder and of the data
// folder (each made when missing) unless that folder is the bundle's Contents.
std::vector<FNPath> folders()
{
    std::vector<FNPath> out;
    // Without a controller there is no bundle folder to start from; the result is empty and the
    // list shows just its first row.
    UController* controller = UController::getController();
    if (!controller)
        return out;
    const FNPath& contents = controller->getBundleContentsFolder();
    out.emplace_back("templates", contents, kPathFolder);
    for (int32_t location : {int32_t(FNPath::kPreferencesFolder), int32_t(FNPath::kSupportFolder)}) {
        FNPath templates("templates", location, kPathFolder, nullptr, true);
        // The copy climbs to the parent folder for the comparison, while the path that may be
        // added keeps its "templates" part.
        FNPath standard(templates);
        standard.ascend();
        if (!sameFolder(standard, contents))
            out.push_back(templates);
    }
    return out;
}

} // namespace

// --- PTemplateList ----------------------------------------------------------------------------

PTemplateList::PTemplateList(const URect& frame) : UView(frame, nullptr)
{
    list_ = new PRowList(URect(0, 0, frame.getWidth(), frame.getHeight()));
    list_->setSizeMode(kFollowAllEdges);
    addChild(list_);
    list_->addRow(tr("Empty"));
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    const FFileType& projectType = PProjectFiles::getDocumentFileType();
    for (FNPath& folder : folders()) {
        if (!files.folderExists(&folder))
            continue;
        FFileIterator* entries = files.createIterator(&folder);
        if (!entries)
            continue;
        while (FPath* entry = entries->next()) {
            if (entry->isFolder() || !entry->getFileType().matches(projectType))
                continue;
            CmStr base;
            entry->getBaseName(base);
            // A file without a base name still gets a row, because skipping it would shift the
            // later rows against paths_.
            list_->addRow(base.text() ? base.text() : "");
            // The clone is this list's own reference, which the destructor releases.
            paths_.push_back(static_cast<FNPath*>(entry->clone()));
        }
        entries->release();
    }
    // New rows start unselected, so the first one is picked explicitly.
    list_->selectRow(0);
}

PTemplateList::~PTemplateList()
{
    for (FNPath* path : paths_)
        path->release();
    paths_.clear();
}

// Calls the same helper as the constructor, so asking for the names can also create missing
// folders.
std::vector<std::string> PTemplateList::templateFolders()
{
    std::vector<std::string> out;
    for (const FNPath& folder : folders())
        out.push_back(folder.nativePath());
    return out;
}

bool PTemplateList::onMouseEnter(const UPoint& where)
{
    if (UWindow* window = getWindow())
        window->setFocusView(list_);
    return UView::onMouseEnter(where);
}

// --- POpenTemplatePanel -------------------------------------------------------------------------

const URect POpenTemplatePanel::kFrame(50, 200, 350, 500);

POpenTemplatePanel::POpenTemplatePanel() : UModalDialog(kFrame, kStyle, tr("New Project"))
{
    setRunner(this);
    UScheme* scheme = getScheme();
    // Stands in when the view has no scheme; it lives until the constructor returns, long enough
    // for the metrics read below.
    UScheme standard;
    if (!scheme)
        scheme = &standard;
    const int32_t margin = scheme->getMetric(SchemeMetric::kMargin);
    const int32_t buttonHeight = scheme->getMetric(SchemeMetric::kButtonHeight);
    const int32_t buttonWidth = scheme->getMetric(SchemeMetric::kButtonWidth);
    const int32_t w = getWidth(), h = getHeight();
    addChild(new ULabel(URect(margin, margin, w - margin, margin + kLabelHeight), tr("Templates:"), 0x01, 0));
    URect button(w - margin - buttonWidth, h - margin - buttonHeight, w - margin, h - margin);
    UControl* ok = makePushButton(button, "OK", kOkTag);
    // The rectangle now moves left for Cancel, so OK has to be made first. Its top is unchanged
    // and later sets the bottom of the template list.
    button.offset(-(buttonWidth + margin), 0);
    addChild(makePushButton(button, "Cancel", kCancelTag));
    addChild(ok);
    setDefaultButton(ok);
    templates_ = new PTemplateList(URect(margin, margin + kLabelHeight + margin / 2, w - margin, button.top - margin));
    templates_->setSizeMode(kFollowAllEdges);
    addChild(templates_);
    setFocusView(templates_->getList());
}

POpenTemplatePanel::~POpenTemplatePanel() = default;

void POpenTemplatePanel::update(CmObject* sender, int32_t)
{
    auto* value = dynamic_cast<UValue*>(sender);
    if (!value)
        return;
    if (value->getTag() == kOkTag) {
        // The flag starts at 1 and is cleared here alone, so closing by any other way counts as
        // cancelled.
        cancelled_ = 0;
        close();
    } else if (value->getTag() == kCancelTag) {
        close();
    }
}

FNPath* POpenTemplatePanel::getSelectedTemplate() const
{
    PRowList* list = templates_->getList();
    // Row 0 wins: if Shift has also selected template rows, the answer is still the empty project.
    if (list->isSelected(0))
        return nullptr;
    const std::vector<FNPath*>& paths = templates_->getPaths();
    for (int32_t row = 1; row < list->countRows(); ++row)
        if (list->isSelected(row) && size_t(row - 1) < paths.size())
            return static_cast<FNPath*>(paths[size_t(row - 1)]->clone());
    return nullptr;
}

std::optional<std::string> chooseProjectTemplate()
{
    auto* panel = new POpenTemplatePanel();
    panel->runModal();
    std::optional<std::string> chosen;
    // Cancel leaves the optional empty, while a null path becomes an empty string; callers must
    // keep the two apart.
    if (!panel->isCancelled()) {
        FNPath* path = panel->getSelectedTemplate();
        chosen = path ? path->nativePath() : std::string();
        if (path)
            path->release();
    }
    panel->release();
    return chosen;
}

} // namespace lumetra
