// Links: the mail links built for the desktop, the tests that decide whether a text is
// shown as a link, what the opener refuses, and the link view handing its link to the
// help browser (or to nothing while none exists).
#include "framework/trees/GHTMLBrowser.h"
#include "platform/ui/LinkOpener.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/ULinkView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

struct MailCase {
    const char* address;
    const char* subject;
    const char* body;
    const char* link;
};

TEST(GHTMLBrowser, BuildsMailLinksInOrderAndEncodesEachPart)
{
    const MailCase cases[] = {
        {"ab@example.org", nullptr, nullptr, "mailto:ab@example.org"},
        {"ab@example.org", "Hi", nullptr, "mailto:ab@example.org?subject=Hi"},
        {"ab@example.org", nullptr, "Text", "mailto:ab@example.org?body=Text"},
        {"ab@example.org", "Hi", "Text", "mailto:ab@example.org?subject=Hi&body=Text"},
        {"mailto:ab@example.org", "Hi", nullptr, "mailto:ab@example.org?subject=Hi"},
        {nullptr, nullptr, nullptr, "mailto:"},
        {nullptr, "Hi", nullptr, "mailto:?subject=Hi"},
        {"", nullptr, nullptr, "mailto:"},
        // Space, "&", "?", "%" and "=" never end a field; an address keeps its "@" and "+".
        {"a+b@example.org", "a b&c?d%e=f", "x\ny", "mailto:a+b@example.org?subject=a%20b%26c%3Fd%25e%3Df&body=x%0Ay"},
        {"a b@example.org", nullptr, nullptr, "mailto:a%20b@example.org"},
        // Texts are the application's encoding; the link carries their UTF-8 ("\x80" is
        // the capital A with diaeresis, "\xA5" the bullet).
        {"j\x80rg@example.org", "\xA5 Gr\x9F\xA7" "e", nullptr,
         "mailto:j%C3%84rg@example.org?subject=%E2%80%A2%20Gr%C3%BC%C3%9Fe"},
    };
    for (const MailCase& c : cases)
        EXPECT_STREQ(GHTMLBrowser::makeMailLink(c.address, c.subject, c.body).text(), c.link)
            << (c.address ? c.address : "(null)");
}

TEST(GHTMLBrowser, TellsWebAndMailAddresses)
{
    const std::pair<const char*, bool> urls[] = {
        {"http://example.org", true},   {"https://example.org/a/b.html", true},
        {"ftp://host", true},           {nullptr, false},
        {"", false},                    {"example.org", false},
        {"http:example.org", false},    {"http:/", false},
        {"http:/x", false},             {"http://", false},
        {"://example.org", false},      {"http://example.", false},
        {"x:/ab", true},
    };
    for (const auto& [text, expected] : urls)
        EXPECT_EQ(GHTMLBrowser::isURL(text), expected) << (text ? text : "(null)");

    const std::pair<const char*, bool> mails[] = {
        {"ab@example.org", true}, {"@example.org", false}, {"ab@", false},   {"ab", false},
        {nullptr, false},         {"", false},             {"ab@host", true}, {"ab@host.", false},
    };
    for (const auto& [text, expected] : mails)
        EXPECT_EQ(GHTMLBrowser::isMailAddress(text), expected) << (text ? text : "(null)");
}

TEST(GHTMLBrowser, OpenerTakesOnlyWebAndMailLinks)
{
    ui::clearOpenedLinks();
    GHTMLBrowser browser;
    for (const char* refused : {"javascript:alert(1)", "file:///etc/passwd", "-e http://x", "--help", "ftp://host"})
        EXPECT_TRUE(browser.openURL(refused));
    EXPECT_TRUE(browser.openURL("https://example.org"));
    EXPECT_TRUE(browser.mailto("ab@example.org", "Hi there", nullptr));
    EXPECT_EQ(ui::openedLinks(),
              (std::vector<std::string>{"https://example.org", "mailto:ab@example.org?subject=Hi%20there"}));
    ui::clearOpenedLinks();
}

TEST(ULinkView, HandsItsLinkToTheHelpBrowserOnly)
{
    ui::clearOpenedLinks();
    ULinkView* mail = ULinkView::create(URect(10, 10, 210, 30), "Write", "mailto:ab@example.org");
    ULinkView* web = ULinkView::create(URect(10, 40, 210, 60), "Visit", "https://example.org");
    ULinkView* bare = ULinkView::create(URect(10, 70, 210, 90), "Nothing", "mailto:");
    // No help browser: nothing is opened.
    mail->onMouseDown(UPoint(1, 1));
    EXPECT_TRUE(ui::openedLinks().empty());

    GHTMLBrowser::createHelpBrowser();
    EXPECT_TRUE(mail->onMouseDown(UPoint(1, 1)));
    EXPECT_TRUE(web->onMouseDown(UPoint(1, 1)));
    // "mailto:" goes to the browser as the empty address; the desktop's opener takes no
    // mail link without an address.
    EXPECT_TRUE(bare->onMouseDown(UPoint(1, 1)));
    EXPECT_EQ(ui::openedLinks(), (std::vector<std::string>{"mailto:ab@example.org", "https://example.org"}));
    // Made by class name, a browser never becomes the help browser.
    GHTMLBrowser* own = new GHTMLBrowser(1);
    EXPECT_NE(GHTMLBrowser::getHelpBrowser(), own);
    own->release();
    GHTMLBrowser::deleteHelpBrowser();
    EXPECT_EQ(GHTMLBrowser::getHelpBrowser(), nullptr);
    EXPECT_EQ(ULinkView::getLinkHandler(), nullptr);

    // The name is the label's text; the link stays.
    mail->setName("Schreiben");
    EXPECT_STREQ(mail->getLabel()->getName().text(), "Schreiben");
    EXPECT_STREQ(mail->getLink().text(), "mailto:ab@example.org");
    EXPECT_EQ(mail->getLabel()->getParent(), mail);
    EXPECT_EQ(mail->getLabel()->getFrame().left, 0);
    EXPECT_LE(mail->getWidth(), 200);

    auto* copy = static_cast<ULinkView*>(mail->clone());
    EXPECT_NE(copy->getLabel(), mail->getLabel());
    EXPECT_STREQ(copy->getLabel()->getName().text(), "Schreiben");
    for (ULinkView* view : {mail, web, bare, copy})
        view->release();
    ui::clearOpenedLinks();
}

}} // namespace
} // namespace lumetra
