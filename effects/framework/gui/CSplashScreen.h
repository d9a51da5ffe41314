#pragma once
// A control that, clicked, shows a picture over a larger part of the editor as the frame's
// modal view until it is clicked again; the about box writes the version and notice lines over it.

#include "effects/framework/gui/CControl.h"

class CSplashScreen : public CControl {
public:
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  CRect& toDisplay, CPoint& offset);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    virtual void unSplash();

protected:
    CRect toDisplay;
    CRect keepSize;
    CPoint offset;
};

class CAboutBox : public CSplashScreen {
public:
    static constexpr size_t kMaxText = 127;

    CAboutBox(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CRect& toDisplay,
              CPoint& offset);

    void draw(CDrawContext* context) override;
    void setVersionString(const char* text, const CRect& rect, CColor color, int32_t align);
    void setCopyrightString(const char* text, const CRect& rect, CColor color, int32_t align);
    // The lines as set; empty when not set.
    const char* getVersionText() const { return version.text; }
    const char* getCopyrightText() const { return copyright.text; }

private:
    struct Line {
        char text[kMaxText + 1] = {};
        CRect rect;
        CColor color;
        int32_t align = 0;
        bool set = false;
    };
    static void store(Line& line, const char* text, const CRect& rect, CColor color, int32_t align);

    Line copyright;
    Line version;
};
