#include "framework/trees/GHTMLBrowser.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FPath.h"
#include "persistence/files/NativeText.h"
#include "platform/ui/LinkOpener.h"
#include "ui/windows/UController.h"

#include <cstring>
#include <string>

namespace lumetra {

namespace {

GHTMLBrowser* gHelpBrowser = nullptr;

constexpr const char* kMailPrefix = "mailto:";

// RFC 6068: what may stand as it is in an address (unreserved characters, the "@" and
// the sub-delimiters an addr-spec may hold) and in a header value (unreserved only, so
// that "&", "=", "?" and "%" of a subject or body never end the field).
bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool keptInAddress(unsigned char c)
{
    return isUnreserved(c) || c == '@' || c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' ||
           c == '+' || c == ',' || c == ';' || c == ':';
}

// The text's UTF-8 bytes (a link leaves the program), each one percent-encoded unless its
// place keeps it.
void appendEncoded(CmStr& out, const char* text, bool address)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string utf8;
    if (!nativetext::toUtf8(CmStr(text), utf8))
        utf8 = text;
    for (const auto* p = reinterpret_cast<const unsigned char*>(utf8.c_str()); *p; ++p) {
        if (address ? keptInAddress(*p) : isUnreserved(*p)) {
            out += char(*p);
        } else {
            out += '%';
            out += digits[*p >> 4];
            out += digits[*p & 15];
        }
    }
}

} // namespace

GHTMLBrowser::GHTMLBrowser(int32_t)
{
    if (UController* controller = UController::getController())
        controller->getBundleContentsFolder().getFullPath(contents_);
}

GHTMLBrowser::~GHTMLBrowser()
{
    if (gHelpBrowser == this) {
        gHelpBrowser = nullptr;
        ULinkView::setLinkHandler(nullptr);
    }
}

GHTMLBrowser* GHTMLBrowser::getHelpBrowser() { return gHelpBrowser; }

GHTMLBrowser* GHTMLBrowser::createHelpBrowser()
{
    if (!gHelpBrowser) {
        gHelpBrowser = new GHTMLBrowser(1);
        ULinkView::setLinkHandler(gHelpBrowser);
    }
    return gHelpBrowser;
}

void GHTMLBrowser::deleteHelpBrowser()
{
    if (gHelpBrowser)
        gHelpBrowser->release();
}

bool GHTMLBrowser::openURL(const char* url)
{
    if (url)
        ui::openLink(url);
    return true;
}

CmStr GHTMLBrowser::makeMailLink(const char* address, const char* subject, const char* body)
{
    CmStr link;
    if (!address || !std::strstr(address, kMailPrefix)) {
        link = kMailPrefix;
        if (address)
            appendEncoded(link, address, true);
    } else {
        // The prefix stays as it is; the address after it is encoded like any other.
        const char* at = std::strstr(address, kMailPrefix);
        link.append(address, int32_t(at - address) + int32_t(std::strlen(kMailPrefix)));
        appendEncoded(link, at + std::strlen(kMailPrefix), true);
    }
    if (subject || body)
        link += '?';
    if (subject) {
        link += "subject=";
        appendEncoded(link, subject, false);
    }
    if (body) {
        if (subject)
            link += '&';
        link += "body=";
        appendEncoded(link, body, false);
    }
    return link;
}

bool GHTMLBrowser::mailto(const char* address, const char* subject, const char* body)
{
    return openURL(makeMailLink(address, subject, body).text());
}

bool GHTMLBrowser::isURL(const char* text)
{
    if (!text || !*text)
        return false;
    const char* colon = std::strchr(text, ':');
    if (!colon || colon == text)
        return false;
    const char* slash = std::strchr(text, '/');
    if (!slash)
        return false;
    // The part two characters after the first slash: what follows "//".
    const size_t length = std::strlen(text);
    const size_t from = size_t(slash - text) + 2;
    if (from >= length)
        return false;
    const char* rest = text + from;
    const char* dot = std::strrchr(rest, '.');
    return *(dot ? dot + 1 : rest) != 0;
}

bool GHTMLBrowser::isMailAddress(const char* text)
{
    if (!text || !*text)
        return false;
    const char* at = std::strchr(text, '@');
    if (!at || at == text || !at[1])
        return false;
    const char* dot = std::strrchr(at + 1, '.');
    return *(dot ? dot + 1 : at + 1) != 0;
}

void registerHTMLBrowserClass()
{
    registerClass<GHTMLBrowser>(CmObject::classRecord(), &createDefaultInstance<GHTMLBrowser>);
}

} // namespace lumetra
