// The online help: the map file's rules, the pages and books opened for keys (recorded by
// the headless opener), F1 in a window with a help key, the help button, and the PDF of the
// documentation in the interface language with the plain one as fallback, refusing names
// that would leave the documentation folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/object/FClassRegistry.h"
#include "foundation/text/UTranslator.h"
#include "platform/ui/KeyCodes.h"
#include "platform/ui/LinkOpener.h"
#include "ui/controls/UHelpButton.h"
#include "ui/controls/UOnlineHelp.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

struct Opened {
    std::string book, page;
    bool operator==(const Opened& o) const { return book == o.book && page == o.page; }
};

std::vector<Opened> opened()
{
    std::vector<Opened> out;
    for (const ui::HelpPage& page : ui::openedHelpPages())
        out.push_back({page.book, page.page});
    ui::clearOpenedHelp();
    return out;
}

class OnlineHelp : public WindowTest {
protected:
    OnlineHelp()
    {
        folder = fs::temp_directory_path() / ("lumetra-help-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ui::clearOpenedHelp();
        help = new UOnlineHelp();
        help->setHelpFolder(folder.string());
        const char* name = UController::getAppName();
        appName = name ? name : "";
        UController::setAppName("Lumeträ");
        book = "Lumeträ Help";
    }
    ~OnlineHelp() override
    {
        help->release();
        UController::setAppName(appName.c_str());
        UOnlineHelp::setDocumentFolders({});
        ui::clearOpenedHelp();
        std::error_code error;
        fs::remove_all(folder, error);
    }
    bool parse(const std::string& text) { return help->parse(text.data(), text.size()); }
    std::string page(const char* key) const
    {
        const std::string* found = help->findPage(key);
        return found ? *found : "<none>";
    }
    fs::path folder;
    UOnlineHelp* help = nullptr;
    std::string book;
    std::string appName;
};

TEST_F(OnlineHelp, TheFourLineMapGivesOneSectionAndTwoPrefixedPages)
{
    ASSERT_TRUE(parse("// keys of the mixer\n<Mixer>\n  mixer window : mixer.html  \nchannel strip:strip.html"));
    EXPECT_EQ(help->getSections(), std::vector<std::string>{"Mixer"});
    EXPECT_EQ(help->countEntries(), 2);
    EXPECT_EQ(page("mixer window"), "[0]mixer.html");
    EXPECT_EQ(page("channel strip"), "[0]strip.html");
    EXPECT_TRUE(help->showHelp("mixer window"));
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/mixer.html"}}));
}

TEST_F(OnlineHelp, TheMapRulesForLinesSectionsAndEntries)
{
    struct Case {
        const char* text;
        bool result;
        std::vector<std::pair<const char*, const char*>> pages; // key, stored page
    } cases[] = {
        // CR, LF and CR LF end lines; an entry before any section has no prefix.
        {"a:x.html\rb:y.html\r\nc:z.html", true, {{"a", "x.html"}, {"b", "y.html"}, {"c", "z.html"}}},
        // Words keep their inner spaces; a line without ':' and an empty page are ignored.
        {"two  words : a b.html \nno colon here\nempty:   \n:nokey.html", true,
         {{"two  words", "a b.html"}, {"no colon here", "<none>"}, {"empty", "<none>"}, {"", "<none>"}}},
        // The first of two entries of a key stays.
        {"k:first.html\nk:second.html", true, {{"k", "first.html"}}},
        // What follows '>' starts a new line; the second section is number 1.
        {"<A>a:1.html\n<B> b:2.html", true, {{"a", "[0]1.html"}, {"b", "[1]2.html"}}},
        // A ':' in a page stops the load: the entries above it stay.
        {"a:1.html\nb:2:x.html\nc:3.html", false, {{"a", "1.html"}, {"b", "<none>"}, {"c", "<none>"}}},
        // A "<" without ">" is no section.
        {"<Broken\nd:4.html", true, {{"d", "4.html"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        help->release();
        help = new UOnlineHelp();
        EXPECT_EQ(parse(c.text), c.result);
        for (auto& [key, stored] : c.pages)
            EXPECT_EQ(page(key), stored) << key;
    }
    // 255 characters with the prefix are kept, 256 are not.
    help->release();
    help = new UOnlineHelp();
    const std::string at(255 - 3 - 5, 'p'), over(256 - 3 - 5, 'q');
    ASSERT_TRUE(parse("<S>\nat:" + at + ".html\nover:" + over + ".html\n" + std::string(255, 'k') + ":k.html\n" +
                      std::string(256, 'l') + ":l.html"));
    EXPECT_EQ(page("at"), "[0]" + at + ".html");
    EXPECT_EQ(page("over"), "<none>");
    EXPECT_EQ(page(std::string(255, 'k').c_str()), "[0]k.html");
    EXPECT_EQ(page(std::string(256, 'l').c_str()), "<none>");
}

TEST_F(OnlineHelp, ShowHelpNeedsASectionAndKnowsTocAndIndex)
{
    ASSERT_TRUE(parse("a:a.html"));
    EXPECT_FALSE(help->showHelp("a")); // no section
    EXPECT_FALSE(help->showHelp("toc"));
    ASSERT_TRUE(parse("open:[3.html\n<S>\nb:b.html\nbad:../../etc/passwd"));
    EXPECT_TRUE(help->showHelp("toc"));
    EXPECT_TRUE(help->showHelp("index"));
    EXPECT_FALSE(help->showHelp("unknown"));
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, ""}}));
    // A page that would leave the book opens nothing; "[" without "]" is no section.
    EXPECT_FALSE(help->showHelp("bad"));
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(help->showHelp("open"));
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/[3.html"}}));
}

TEST_F(OnlineHelp, F1AndTheHelpButtonShowTheWindowsKey)
{
    {
        std::ofstream map(folder / "help map.txt", std::ios::binary);
        map << "<Main>\nmixer:mixer.html\nstrip:strip.html\n";
    }
    // The online help of the program (the bundle has no map here), then the test's map.
    UOnlineHelp::load();
    ASSERT_NE(UOnlineHelp::get(), nullptr);
    ASSERT_TRUE(UWindow::hasOnlineHelp());
    ASSERT_TRUE(UOnlineHelp::get()->loadFile((folder / "help map.txt").string()));
    ui::clearOpenedHelp();
    auto* window = open<UDocWindow>(URect(100, 100, 400, 300), "Mixer");
    run();
    window->setHelpKey("mixer");
    host.key(0x7A); // F1
    run();
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/mixer.html"}}));
    // A button with its own key gives it to the window; one without shows the window's.
    auto* own = new UHelpButton(URect(10, 10, 70, 30), 0, nullptr, "strip");
    window->addChild(own);
    EXPECT_STREQ(window->getHelpKey().text(), "strip");
    own->getValue()->changeValue(1);
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/strip.html"}}));
    auto* plain = new UHelpButton(URect(80, 10, 140, 30), 0, nullptr, nullptr);
    window->addChild(plain);
    window->setHelpKey("mixer");
    plain->getValue()->changeValue(1);
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/mixer.html"}}));
    window->setHelpKey("");
    plain->getValue()->changeValue(0);
    plain->getValue()->changeValue(1);
    EXPECT_TRUE(opened().empty());
    // A help switch gives the window its key, also an empty one, and shows it when on.
    window->setHelpKey("mixer");
    auto* toggle = static_cast<UHelpSwitch*>(FClassRegistry::getRegistry().createObject("UHelpSwitch"));
    ASSERT_NE(toggle, nullptr);
    window->addChild(toggle);
    EXPECT_STREQ(window->getHelpKey().text(), "");
    toggle->setHelpKey("strip");
    // The skin binds the switch's value.
    auto* on = new UIntValue(0, 1);
    toggle->setValue(on);
    on->release();
    EXPECT_TRUE(opened().empty());
    toggle->getValue()->changeValue(1);
    run();
    EXPECT_EQ(opened(), (std::vector<Opened>{{book, "pgs/strip.html"}}));
    window->close();
    run();
    UOnlineHelp::shutDown();
    EXPECT_FALSE(UWindow::hasOnlineHelp());
}

TEST_F(OnlineHelp, APdfInTheLanguageFallsBackToThePlainOne)
{
    const fs::path local = folder / "local", network = folder / "network";
    fs::create_directories(network / "Lumeträ");
    const fs::path plain = network / "Lumeträ" / "Manual.pdf";
    const fs::path german = network / "Lumeträ" / "Manual_de.pdf";
    std::ofstream(plain) << "%PDF";
    UOnlineHelp::setDocumentFolders({local.string(), network.string()});
    struct Case {
        const char* language;
        bool germanExists;
        const char* name;
        std::string expected; // "" for false
    } cases[] = {
        {"us", false, "Manual", plain.string()},
        {"de", false, "Manual", plain.string()},
        {"de", true, "Manual", german.string()},
        {"de", false, "Missing", ""},
        {"us", false, "../Manual", ""},
        {"us", false, "/etc/Manual", ""},
        {"d-e", true, "Manual", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.name);
        if (c.germanExists)
            std::ofstream(german) << "%PDF";
        else
            fs::remove(german);
        ui::clearOpenedHelp();
        EXPECT_EQ(help->showPDF(c.name, c.language), !c.expected.empty());
        if (!c.expected.empty()) {
            ASSERT_EQ(ui::openedDocuments().size(), 1u);
            EXPECT_EQ(ui::openedDocuments()[0], c.expected);
        } else {
            EXPECT_TRUE(ui::openedDocuments().empty());
        }
    }
    // Without any documentation folder: false.
    UOnlineHelp::setDocumentFolders({(folder / "none").string()});
    EXPECT_FALSE(help->showPDF("Manual"));
}

}} // namespace
} // namespace lumetra::testing
