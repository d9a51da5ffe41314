// The skin preference page over skins written into the user's "Skins" folder: its layout
// from the scheme's metrics, what it shows of a skin, the contact link in both forms, and
// what confirming does; and the link opener it hands addresses to.
#include "ui/windows/tests/AppTestSupport.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceManager.h"
#include "framework/skins/GSkinPreference.h"
#include "framework/trees/GHTMLBrowser.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/ui/LinkOpener.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UImage.h"
#include "ui/controls/ULinkView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Drives the skin preference page and the link opener without comparing pixels. This helper writes
// the skin folders the fixture needs; the fixture then installs a scheme, the skin manager, the
// help browser and a counting wrapper around the skin loader. The tests create the page's view,
// change the value of its skin list and call apply, then read back the view's parts, the load
// counter and the record of opened links. The fixture's order is fixed: the skins are on disk
// before the manager is created, and the counter starts at zero after the setup.
void writeSkin(const std::filesystem::path& folder, const std::string& name, const std::string& contact, bool preview)
{
    std::filesystem::create_directories(folder);
    // The stream is a temporary, so the file is closed and complete at the end of this statement.
    // Name and contact go into the XML as they are and must not contain quotes or markup.
    std::ofstream(folder / "skin.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><header>"
                                       << "<info name=\"Skin-Name\" value=\"" << name << "\"/>"
                                       << "<info name=\"Application\" value=\"Lumetra\"/>"
                                       << "<info name=\"Author\" value=\"" << name << " Autor\"/>"
                                       << "<info name=\"Contact\" value=\"" << contact << "\"/>"
                                       << (preview ? "<bitmap name=\"Preview-Bitmap\" path=\"preview.png\"/>" : "")
                                       << "</header></skin>\n";
    if (!preview)
        return;
    // The size is a fixture value: a later test recognises the loaded preview by its width of 40.
    auto* bitmap = new UDIBitmap(UPoint(40, 20), 32);
    bitmap->fillColor(UColor(uint32_t(0xCC3366)));
    FMemoryStream stream;
    PngFileHandler png;
    EXPECT_TRUE(png.write(bitmap, &stream));
    // The encoded image is already in the memory stream, so the bitmap can go before the file is
    // written.
    bitmap->release();
    // Binary mode keeps the PNG bytes from being altered by newline translation.
    std::ofstream(folder / "preview.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.getBuffer()), std::streamsize(stream.getSize()));
}

// Counts the skin loads that reach the skin reader.
int gLoads = 0;
// The loader that was installed before the wrapper; set by the fixture, null until then. It must
// never be countingLoad itself, or the wrapper would call itself without end.
bool (*gRealLoad)(const FNPath&, std::string&, std::string&) = nullptr;
// Counts before it forwards, so a load that fails is counted too. The result and both texts are
// those of the real loader.
bool countingLoad(const FNPath& path, std::string& error, std::string& context)
{
    ++gLoads;
    return gRealLoad(path, error, context);
}

// Gives each test two skins that differ where the page has to decide: "Blau" has a mailto contact
// and a preview, "Grün" has a bare address, no preview and a name outside ASCII.
class SkinPreferencePage : public AppTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    SkinPreferencePage()
    {
        UTranslator::instance().resetForTesting("us");
        // Installed without asking whether a scheme is current, so each test works on a scheme of
        // its own.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        const std::filesystem::path skins = folders.root() / "data/Lumetra/Skins";
        writeSkin(skins / "Blau", "Blau", "mailto:blau@example.org", true);
        writeSkin(skins / "Grün", "Grün", "gruen@example.org", false);
        UIWizard::instance();
        FSkinManager::createInstance();
        // The services are copied, one entry is replaced and the whole set is handed back, so the
        // other entries keep working.
        USkinServices services = UApplication::getSkinServices();
        gRealLoad = services.loadSkinFile;
        services.loadSkinFile = &countingLoad;
        UApplication::setSkinServices(services);
        // Reset last, so loads made while setting up do not count.
        gLoads = 0;
        ui::clearOpenedLinks();
        // The program's help browser, which link views hand their links to.
        GHTMLBrowser::createHelpBrowser();
    }
    ~SkinPreferencePage() override
    {
        GHTMLBrowser::deleteHelpBrowser();
        FSkinManager::deleteInstance();
        UIWizard::resetForTests();
        UCursor::releaseAll();
        UTranslator::instance().resetForTesting();
        ui::clearOpenedLinks();
    }
    // Members are constructed before the constructor's body and destroyed after the destructor's,
    // so the application exists while the services are exchanged and while the managers are
    // deleted.
    TestApplication app;
};

// A label sizes itself to its text (flag 1): it keeps the left edge and the vertical
// centre of the rect it was given (alignment 1).
void expectPlaced(UView* view, const URect& rect, size_t i)
{
    const URect& frame = view->getFrame();
    if (dynamic_cast<ULabel*>(view)) {
        EXPECT_EQ(frame.left, rect.left) << i;
        // Compares twice the centre to avoid rounding from a division: for a rect from 64 to 84
        // the sum is 148, and a label from 67 to 81 gives 148 as well.
        EXPECT_EQ(frame.top + frame.bottom, rect.top + rect.bottom) << i;
    } else if (dynamic_cast<ULinkView*>(view)) {
        // A link is as large as its label's text, from the rect's top left.
        EXPECT_EQ(frame.left, rect.left) << i;
        EXPECT_EQ(frame.top, rect.top) << i;
        // The text must not outgrow the space the page gave the link.
        EXPECT_TRUE(rect.contains(frame)) << i;
    } else {
        EXPECT_EQ(frame, rect) << i;
    }
}

// Finds the first entry that matches exactly, byte for byte, or returns -1; callers check for that
// before they use the index.
int32_t indexOf(UStringListValue* list, const char* text)
{
    for (int32_t i = 0; i < list->countStrings(); ++i)
        if (std::strcmp(list->getStringAt(i), text) == 0)
            return i;
    return -1;
}

// Compares the view's children, in the order they were added, with rects worked out from the
// margin m and the field height h, then repeats two of them with other metrics.
TEST_F(SkinPreferencePage, TheLayoutFollowsTheSchemeMetrics)
{
    GSkinPreference preference;
    GSkinPrefView* view = preference.createView(URect(0, 0, 400, 300));
    ASSERT_EQ(preference.getView(), view);
    // Fixed numbers, checked against the scheme first, because the table below contains worked-out
    // rows: 3 * 8 + 2 * 20 = 64, 5 * 8 + 2 * 20 = 80 and 9 * 8 + 2 * 20 = 112.
    const int32_t m = 8, h = 20;
    ASSERT_EQ(UScheme::getCurrentScheme()->getMetric(0), m);
    ASSERT_EQ(UScheme::getCurrentScheme()->getMetric(3), h);
    std::vector<UView*> children;
    view->getChildren(children);
    struct Expected {
        const char* className;
        URect rect;
        // Null means the name is not compared, as for the author's text, which depends on the skin
        // shown.
        const char* name;
    } expected[] = {
        {"UOptionMenu", URect(m, m, m + 300, m + h), ""},
        {"UFrame", URect(m, 2 * m + h, m + 300, 2 * m + h + 150), "About Skin"},
        {"ULabel", URect(2 * m, 64, 2 * m + 60, 84), "Author"},
        {"ULabel", URect(3 * m + 60, 64, 3 * m + 260, 84), nullptr},
        {"ULabel", URect(2 * m, 80, 2 * m + 60, 100), "Contact"},
        {"ULinkView", URect(3 * m + 60, 80, 3 * m + 260, 100), nullptr},
        {"ULabel", URect(2 * m, 112, 2 * m + 60, 132), "Preview"},
        {"UScaledImage", URect(3 * m + 60, 112, 3 * m + 180, 172), nullptr},
        {"ULinkView", URect(m, 2 * m + h + 150 + m, m + 200, 2 * m + h + 150 + m + h), nullptr},
    };
    // Stops the test on a different count, since the loop indexes both lists together and later
    // lines use fixed child positions.
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_STREQ(children[i]->getClassName(), expected[i].className) << i;
        expectPlaced(children[i], expected[i].rect, i);
        if (expected[i].name) {
            EXPECT_STREQ(children[i]->getName().text(), expected[i].name) << i;
        }
        if (auto* label = dynamic_cast<ULabel*>(children[i])) {
            EXPECT_EQ(label->getAlignment(), 1) << i;
            EXPECT_EQ(label->getLabelFlags(), 1) << i;
        }
    }
    EXPECT_EQ(static_cast<UFrame*>(children[1])->getStyle(), 3);
    EXPECT_STREQ(view->getMoreSkinsLink()->getLabel()->getName().text(), "Get more skins!");
    EXPECT_STREQ(view->getMoreSkinsLink()->getAddress().text(), "");
    // The view is as large as its children.
    EXPECT_EQ(view->getFrame().right, m + 300);
    // Compared with the link's actual frame and not with the rect it was given, because the link
    // shrinks to its text.
    EXPECT_EQ(view->getFrame().bottom, view->getMoreSkinsLink()->getFrame().bottom);
    // The link is underlined in the hyperlink colour.
    const UFont& font = view->getContactLink()->getLabel()->getFont();
    EXPECT_TRUE(font.style & UFont::kUnderline);
    EXPECT_EQ(font.getColor(), UScheme::getCurrentScheme()->getColor(SchemeElement::kHyperlink));
    view->release();
    preference.viewClosed();

    // Other metrics move every row.
    UScheme::getCurrentScheme()->setMetric(0, 4);
    // An existing view keeps its layout, so the new metrics are checked on a view created after
    // the change.
    UScheme::getCurrentScheme()->setMetric(3, 16);
    view = preference.createView(URect(0, 0, 400, 300));
    std::vector<UView*> moved;
    view->getChildren(moved);
    // With m = 4 and h = 16 the author row starts at 12 + 32 = 44 instead of 64, and the preview
    // below at 36 + 32 = 68 instead of 112.
    expectPlaced(moved[2], URect(8, 3 * 4 + 32, 68, 3 * 4 + 48), 2);
    expectPlaced(moved[7], URect(72, 9 * 4 + 32, 192, 9 * 4 + 32 + 60), 7);
    view->release();
    preference.viewClosed();
    // Puts the default metrics back for the tests that follow.
    UScheme::resetMetricsForTests();
}

// Follows one view through both skins. The contact is shown without its scheme in either form,
// while the address behind it always carries "mailto:", added where the skin leaves it out.
TEST_F(SkinPreferencePage, ItShowsTheChosenSkinAndItsContactInBothForms)
{
    GSkinPreference preference;
    GSkinPrefView* view = preference.createView(URect(0, 0, 400, 300));
    UStringListValue* list = view->getSkinList();
    ASSERT_EQ(list->countStrings(), 2);
    // List entries are made of the skin's name and its file name, so the lookup needs both.
    const int32_t blau = indexOf(list, "Blau - skin.xml");
    const int32_t gruen = indexOf(list, "Grün - skin.xml");
    ASSERT_GE(blau, 0);
    ASSERT_GE(gruen, 0);
    // With no skin loaded through the manager the list's value is its first index.
    EXPECT_EQ(view->getShownIndex(), list->getValue());

    view->showSkinInfo(blau);
    EXPECT_STREQ(view->getAuthorText()->getName().text(), "Blau Autor");
    EXPECT_STREQ(view->getContactLink()->getLabel()->getName().text(), "blau@example.org");
    EXPECT_STREQ(view->getContactLink()->getAddress().text(), "mailto:blau@example.org");
    EXPECT_TRUE(view->getPreview()->getFlags() & UView::kVisible);
    ASSERT_NE(view->getPreview()->getBitmap(), nullptr);
    // 40 is the width of the file written by writeSkin, so the bitmap is kept in its own size and
    // only its display is scaled.
    EXPECT_EQ(view->getPreview()->getBitmap()->getWidth(), 40);

    // A new choice reaches the view through the list's owner path.
    list->changeValue(gruen);
    EXPECT_STREQ(view->getAuthorText()->getName().text(), "Grün Autor");
    EXPECT_STREQ(view->getContactLink()->getLabel()->getName().text(), "gruen@example.org");
    EXPECT_STREQ(view->getContactLink()->getAddress().text(), "mailto:gruen@example.org");
    // This skin names no preview, so the image left from the previous skin has to be hidden.
    EXPECT_FALSE(view->getPreview()->getFlags() & UView::kVisible);
    // A click opens a mail to the address.
    EXPECT_TRUE(view->getContactLink()->onMouseDown(UPoint(2, 2)));
    EXPECT_EQ(ui::openedLinks(), std::vector<std::string>{"mailto:gruen@example.org"});
    // No pack: the fields stay.
    view->showSkinInfo(7);
    EXPECT_STREQ(view->getAuthorText()->getName().text(), "Grün Autor");
    // The empty address behind "Get more skins!" opens nothing.
    EXPECT_FALSE(view->getMoreSkinsLink()->onMouseDown(UPoint(1, 1)));
    EXPECT_EQ(ui::openedLinks().size(), 1u);
    view->release();
    preference.viewClosed();

    // Opened again: each skin once.
    view = preference.createView(URect(0, 0, 400, 300));
    EXPECT_EQ(view->getSkinList()->countStrings(), 2);
    view->release();
    preference.viewClosed();
}

// apply compares the list's choice with the index already shown and loads only when they differ.
// The window counts how often it is asked to close and can refuse.
TEST_F(SkinPreferencePage, ConfirmingLoadsOnlyAnotherSkin)
{
    GSkinPreference preference;
    preference.apply(); // without a view nothing happens
    auto* window = new ClosingWindow(URect(50, 50, 500, 400));
    GSkinPrefView* view = preference.createView(URect(0, 0, 400, 300));
    // The window takes over the view, so unlike in the other tests the view is not released on its
    // own.
    window->addChild(view);
    const int32_t shown = view->getShownIndex();
    preference.apply();
    EXPECT_EQ(gLoads, 0) << "the skin already shown is not loaded again";
    EXPECT_EQ(window->asked, 0);

    // There are two skins, so the one not shown is either 0 or 1.
    const int32_t other = shown == 0 ? 1 : 0;
    view->getSkinList()->changeValue(other);
    window->refuse = true; // the dialog stays; the load goes on
    preference.apply();
    // The window was asked once and refused, yet the skin is loaded, shown and current: the load
    // does not wait for the window to close.
    EXPECT_EQ(window->asked, 1);
    EXPECT_EQ(gLoads, 1);
    EXPECT_EQ(view->getShownIndex(), other);
    EXPECT_EQ(FSkinManager::getInstance()->getCurrent(), FSkinManager::getInstance()->getPack(other));
    // The shown index has moved to the new skin, so confirming again finds nothing to do.
    preference.apply();
    EXPECT_EQ(gLoads, 1);

    // A skin that vanished after listing is refused: the shown index stays.
    view->getSkinList()->changeValue(shown);
    // The pack's path names skin.xml; its parent is the skin's whole folder, which disappears
    // while the manager still lists the pack.
    std::filesystem::remove_all(std::filesystem::path(FSkinManager::getInstance()->getPack(shown)->getNativePath()->nativePath()).parent_path());
    preference.apply();
    EXPECT_EQ(view->getShownIndex(), other);
    preference.viewClosed();
    // The refusal is lifted before the window is released.
    window->refuse = false;
    window->release();
}

// Without a preference manager the page cannot be filed and the call reports false; once the
// manager exists, the page is found under its two-part path.
TEST_F(SkinPreferencePage, ThePageIsFiledUnderUserInterface)
{
    ASSERT_EQ(GPreferenceManager::getInstance(), nullptr);
    EXPECT_FALSE(GSkinPreference::addToPreferences());
    GPreferenceManager* manager = GPreferenceManager::createInstance();
    ASSERT_TRUE(GSkinPreference::addToPreferences());
    // The path ends with a null pointer, which marks its length for the lookup.
    const char* path[] = {"User Interface", "Skins", nullptr};
    GPreference* page = GPreferenceManager::getInstance()->getPreference(path);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isA("GSkinPreference"));
    manager->release();
    GPreferenceManager::resetForTesting();
}

TEST(LinkOpener, OnlyMailAndWebAddressesAreHandedOver)
{
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"mailto:a@example.org", true}, {"http://example.org", true},   {"https://example.org/x?y=1", true},
        {"mailto:", false},             {"https:", false},              {"", false},
        {"-mailto:a@b", false},         {"ftp://example.org", false},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"http://a\nb", false},         {"--help", false},
        {"HTTP://example.org", false},  {"http://a\x7f", false},
    };
    // The record is shared with other tests, and the comparison at the end expects exactly this
    // test's links.
    ui::clearOpenedLinks();
    for (const auto& c : cases) {
        EXPECT_EQ(ui::isOpenableLink(c.address), c.opens) << c.address;
        // Opening is tried for the refused addresses too, so the check and the opener must agree
        // on each case.
        EXPECT_EQ(ui::openLink(c.address), c.opens) << c.address;
    }
    // Only the three accepted addresses are recorded, unchanged and in the order they were opened.
    EXPECT_EQ(ui::openedLinks(),
              (std::vector<std::string>{"mailto:a@example.org", "http://example.org", "https://example.org/x?y=1"}));
    ui::clearOpenedLinks();
}

}} // namespace
} // namespace lumetra::testing
