/*
 * Builds the open options dialog over a known recent list and takes it down again. The constructor
 * sets up schemes and list before it creates the dialog, and the destructor releases the dialog
 * before it resets them. Drawing covers the dialog's whole local rectangle at once.
 */
#include "framework/application/tests/OpenOptionsScene.h"

#include <filesystem>
#include <fstream>

#include "framework/application/GOpenDocumentOptions.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "persistence/files/FPath.h"
#include "ui/draw/UScheme.h"

namespace lumetra::testing {

OpenOptionsScene::OpenOptionsScene(const std::string& folder)
{
    auto* scheme = new UScheme();
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    GRecentDocumentPaths::instance().clear();
    std::filesystem::create_directories(folder);
    for (const char* name : {"Demo Song.tdoc", "Mix Down.tdoc"}) {
        const std::string native = folder + "/" + name;
        std::ofstream(native) << "x";
        FNPath path(native.c_str(), kPathFile);
        // Newest comes first, so "Mix Down.tdoc" ends up above "Demo Song.tdoc".
        GRecentDocumentPaths::instance().add(&path);
    }
    dialog_ = new GOpenDocumentOptions();
    dialog_->setPosition(UPoint(40, 60));
    dialog_->show();
}

OpenOptionsScene::~OpenOptionsScene()
{
    dialog_->release();
    GRecentDocumentPaths::instance().clear();
    UScheme::resetSchemes();
}

void OpenOptionsScene::draw()
{
    URect all;
    dialog_->getLocalRect(all);
    dialog_->update(all);
}

} // namespace lumetra::testing
