#include "project/app/PFileBrowserWindow.h"

#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "framework/GDocument.h"
#include "framework/treeviewers/GTreeView.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "framework/trees/GFileBrowser.h"
#include "persistence/files/FPath.h"
#include "ui/windows/UDesktop.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumetra {

namespace {

UTranslatedString kTitle{"File Browser"};

constexpr int32_t kWidth = 320, kHeight = 400;

// The folder the browser starts from: the project's own, else the home folder.
std::string rootFolder(GDocument* document)
{
    CmStr full;
    if (document && document->getPath() && document->getPath()->getFullPath(full) && full.text() && *full.text())
        return std::filesystem::path(full.text()).parent_path().string();
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

} // namespace

UWindow* findFileBrowser()
{
    UDesktop* desktop = UDesktop::getDesktop();
    for (UWindow* window : desktop ? desktop->getWindows(UDesktop::kDocumentPlane) : std::vector<UWindow*>())
        if (window->isA("GFileBrowserWindow"))
            return window;
    return nullptr;
}

UWindow* openFileBrowser(GDocument* activeDocument)
{
    if (UWindow* open = findFileBrowser()) {
        open->bringToFront();
        return open;
    }
    const std::string root = rootFolder(activeDocument);
    const std::string name = std::filesystem::path(root).filename().string();
    // The tree holds its paths, in the order of their names; the informer lists a folder's
    // items as the user opens it.
    auto* tree = new GFileBrowserTree(name.empty() ? root.c_str() : name.c_str(), new FNPath(root.c_str(), kPathFolder),
                                      GTree::kReleaseData | GTree::kSortNewEntries);
    auto* informer = new GNFileInformer(tree);
    tree->release();
    auto* window = new GFileBrowserWindow(URect(120, 80, 120 + kWidth, 80 + kHeight),
                                          UWindow::kStyleCloseBox | UWindow::kStyleResizable, kTitle.getText());
    // Files and folders, the root shown.
    auto* view = new GTreeView(URect(0, 0, kWidth, kHeight), informer, 0, 19, 16);
    informer->release(); // the viewer holds it
    view->setSizeMode(0xF00);
    window->addChild(view);
    window->show();
    return window;
}

} // namespace lumetra
