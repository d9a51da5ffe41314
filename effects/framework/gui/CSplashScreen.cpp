/*
 * Shows and hides a picture as the frame's modal view. A click flips the value between 0 and 1;
 * opening swaps the control's size for the display area, which then also catches the closing
 * click, and closing puts the old size back. The about box paints its stored lines after the
 * picture.
 */
#include "effects/framework/gui/CSplashScreen.h"

#include <algorithm>
#include <cstring>

CSplashScreen::CSplashScreen(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, CRect& display,
                             CPoint& off)
    : CControl(s, l, t, bitmap), toDisplay(display), keepSize(s), offset(off)
{
}

void CSplashScreen::draw(CDrawContext* context)
{
    if (value != 0.0f && background) {
        CRect r = toDisplay;
        if (transparency)
            background->drawTransparent(context, r, offset);
        else
            background->draw(context, r, offset);
    }
    setDirty(false);
}

void CSplashScreen::mouse(CDrawContext* context, CPoint&)
{
    if (!mouseEnabled || !context || !parent || !(context->getMouseButtons() & kLButton))
        return;
    beginEditNew();
    value = value == 0.0f ? 1.0f : 0.0f;
    if (value != 0.0f) {
        // Shown only when the frame takes it as its modal view.
        if (parent->setModalView(this)) {
            // Taken afresh at each opening, so a control that was moved after construction returns
            // to its present place.
            keepSize = size;
            size = toDisplay;
            draw(context);
            tell(context);
        }
    } else {
        size = keepSize;
        parent->setModalView(nullptr);
        // The picture covered other views, so the whole frame is painted again and not just this
        // control.
        parent->draw();
        tell(context);
    }
    setDirty();
    endEditNew();
}

void CSplashScreen::unSplash()
{
    setDirty();
    value = 0.0f;
    size = keepSize;
    // The modal slot is given up only if this control holds it; another modal view stays in place.
    if (parent && parent->getModalView() == this) {
        parent->setModalView(nullptr);
        parent->draw();
    }
}

// ---------------------------------------------------------------------------------------------

CAboutBox::CAboutBox(const CRect& s, CControlListener* l, int32_t t, CBitmap* bitmap, CRect& display, CPoint& off)
    : CSplashScreen(s, l, t, bitmap, display, off)
{
}

// Copies the text, cut to 127 characters so that the terminator fits: of 200 characters, 127 are
// kept and text[127] becomes 0. A null text gives an empty line.
void CAboutBox::store(Line& line, const char* text, const CRect& rect, CColor color, int32_t align)
{
    size_t n = text ? std::min(std::strlen(text), kMaxText) : 0;
    if (n)
        std::memcpy(line.text, text, n);
    line.text[n] = 0;
    line.rect = rect;
    line.color = color;
    line.align = align;
    line.set = true;
}

void CAboutBox::setVersionString(const char* text, const CRect& rect, CColor color, int32_t align)
{
    store(version, text, rect, color, align);
}

void CAboutBox::setCopyrightString(const char* text, const CRect& rect, CColor color, int32_t align)
{
    store(copyright, text, rect, color, align);
}

void CAboutBox::draw(CDrawContext* context)
{
    if (value == 0.0f) {
        setDirty(false);
        return;
    }
    // The picture goes first, or it would cover the lines.
    CSplashScreen::draw(context);
    context->setFont(3, 10, 0);
    for (const Line* line : {&copyright, &version}) {
        if (!line->set)
            continue;
        context->setFontColor(line->color);
        context->drawString(line->text, line->rect, 0, line->align);
    }
    setDirty(false);
}
