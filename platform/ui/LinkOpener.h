#pragma once
// The desktop's opener for links the program shows (a skin's contact address, a web page):
// a web address goes to the user's browser, a "mailto:" address to a new mail. Only
// "mailto:", "http:" and "https:" addresses are handed over, never one that starts with
// "-" or holds a control character, and the opener runs with an argument vector, never
// through a shell. On the headless backend (and without a window server) the address is
// recorded instead, so that tests see what a click would open.

#include <string>
#include <vector>

namespace lumetra::ui {

bool isOpenableLink(const std::string& address);
// False for an address that is refused or an opener that cannot be started.
bool openLink(const std::string& address);
// What the headless opener received, oldest first.
const std::vector<std::string>& openedLinks();
void clearOpenedLinks();
// Tests: the headless opener answers as a desktop without an opener does (false, nothing
// recorded) while set.
void setHeadlessOpenerMissing(bool missing);

// A page of a help book (the book's name, the page inside it, "" for its first page) shown
// from its file, and a local document (a PDF) opened in the desktop's viewer. Only an
// absolute path free of control characters is handed over, with an argument vector;
// headless, the book and page or the path are recorded instead.
struct HelpPage {
    std::string book;
    std::string page;
};
bool openHelpPage(const std::string& book, const std::string& page, const std::string& file);
bool openDocument(const std::string& path);
const std::vector<HelpPage>& openedHelpPages();
const std::vector<std::string>& openedDocuments();
void clearOpenedHelp();

} // namespace lumetra::ui
