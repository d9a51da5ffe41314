/*
 * Writes skin folders to disk and builds the preference page over them. The folders have to be
 * written before buildPage runs, because the page's constructor scans them. buildPage makes sure
 * that a skin manager exists, lets the preference create the view, picks the wanted skin by its
 * text in the view's list and only then hands the view to the window.
 */
#include "framework/skins/tests/PageScene.h"

#include "framework/skins/GSkinPreference.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColor.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/skin/FSkinManager.h"
#include "ui/windows/UController.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace lumetra::testing {

namespace {

void writeSkin(const std::filesystem::path& folder, const std::string& name, const std::string& contact, bool preview)
{
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(folder / "skin.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><header>"
                                       << "<info name=\"Skin-Name\" value=\"" << name << "\"/>"
                                       << "<info name=\"Application\" value=\"Lumetra\"/>"
                                       << "<info name=\"Author\" value=\"" << name << " Autor\"/>"
                                       << "<info name=\"Contact\" value=\"" << contact << "\"/>"
                                       << (preview ? "<bitmap name=\"Preview-Bitmap\" path=\"preview.png\"/>" : "")
                                       << "</header></skin>\n";
    if (!preview)
        return;
    // The picture is encoded into memory first; the bitmap is released once the PNG writer has
    // read it.
    auto* bitmap = new UDIBitmap(UPoint(40, 20), 32);
    bitmap->fillColor(UColor(kPreviewRgb));
    FMemoryStream stream;
    PngFileHandler png;
    EXPECT_TRUE(png.write(bitmap, &stream));
    bitmap->release();
    // Binary mode keeps the PNG bytes unchanged where text mode would translate line ends.
    std::ofstream(folder / "preview.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.getBuffer()), std::streamsize(stream.getSize()));
}

} // namespace

void writePageSkins(const std::filesystem::path& dataHome)
{
    const std::filesystem::path skins = dataHome / "Lumetra/Skins";
    writeSkin(skins / "Blau", "Blau", "mailto:blau@example.org", true);
    writeSkin(skins / "Grün", "Grün", "gruen@example.org", false);
}

void buildPage(UView* window, GSkinPreference& preference, const char* skinName)
{
    // The skins name the application they are for.
    UController::setAppName("Lumetra");
    // An existing manager is kept, so a further page in the same process shares it.
    if (!FSkinManager::getInstance())
        FSkinManager::createInstance();
    GSkinPrefView* view = preference.createView(URect(0, 0, kPageWidth, kPageHeight));
    UStringListValue* list = view->getSkinList();
    // List entries join the skin's name and its file, so "Blau" is sought as "Blau - skin.xml".
    // Without a match the list keeps the choice it had.
    const std::string wanted = std::string(skinName) + " - skin.xml";
    for (int32_t i = 0; i < list->countStrings(); ++i)
        if (wanted == list->getStringAt(i))
            list->changeValue(i);
    window->addChild(view);
}

} // namespace lumetra::testing
