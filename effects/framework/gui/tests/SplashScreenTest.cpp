// Splash screens and the about box as the frame's modal view.

#include "effects/framework/gui/CSplashScreen.h"
#include "effects/framework/gui/tests/GuiTestSupport.h"

using namespace guitest;

TEST(AboutBox, OpensOverTheEditorWithBothLinesAndClosesOnTheNextClick)
{
    Gui g;
    CRect whole(0, 0, 200, 100);
    CPoint origin(0, 0);
    CBitmap* picture = solidBitmap(200, 100, kGreyCColor, kGreyCColor);
    CAboutBox* about = new CAboutBox(CRect(180, 80, 200, 100), g.editor, 11, picture, whole, origin);
    picture->forget();
    g.frame()->addView(about);
    about->setCopyrightString(" Made here", CRect(0, 60, 200, 80), kRedCColor, 1);
    about->setVersionString(" 2.0", CRect(0, 80, 200, 100), kWhiteCColor, 1);
    g.draw();
    EXPECT_EQ(g.pixel(100, 10), 0u);   // closed: nothing shown
    g.at(190, 90);
    g.click();
    EXPECT_EQ(g.frame()->getModalView(), about);
    EXPECT_FLOAT_EQ(about->getValue(), 1.0f);
    g.frame()->flushWindow();
    EXPECT_EQ(g.pixel(100, 10), rgba(kGreyCColor));
    // Font 3 at 10: 5 pixels a character; " 2.0" is 20 wide, centred from 90, baseline 100 - 3 - 5, boxes rows 85..91.
    EXPECT_EQ(g.pixel(96, 88), rgba(kWhiteCColor));
    // " Made here": 50 wide from 75.
    EXPECT_EQ(g.pixel(81, 68), rgba(kRedCColor));
    // Any click on the picture closes it.
    g.at(20, 20);
    g.click();
    EXPECT_EQ(g.frame()->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(about->getValue(), 0.0f);
    CRect size;
    EXPECT_EQ(about->getViewSize(size), CRect(180, 80, 200, 100));
    EXPECT_EQ(g.editor->changes.size(), 2u);
    if (!kZovFrameworkOld) {
        EXPECT_EQ(g.gestures(), (std::vector<std::string>{"begin 11", "automate 11", "end 11", "begin 11", "automate 11", "end 11"}));
    }
}

TEST(SplashScreen, StaysClosedWhileAnotherModalViewIsOpen)
{
    Gui g;
    CRect whole(0, 0, 200, 100);
    CPoint origin(0, 0);
    CSplashScreen* splash = new CSplashScreen(CRect(0, 0, 20, 20), g.editor, 12, nullptr, whole, origin);
    g.frame()->addView(splash);
    CView other(CRect(150, 50, 160, 60));
    g.frame()->setModalView(&other);
    g.at(10, 10);
    CPoint where(10, 10);
    splash->mouse(g.context(), where);   // straight to it: the frame would route to the modal view
    EXPECT_FLOAT_EQ(splash->getValue(), 1.0f);
    EXPECT_EQ(g.frame()->getModalView(), &other);
    EXPECT_TRUE(g.editor->changes.empty());
    g.frame()->setModalView(nullptr);
    // unSplash on a closed splash only resets value and size.
    splash->unSplash();
    EXPECT_FLOAT_EQ(splash->getValue(), 0.0f);
    EXPECT_EQ(g.frame()->getModalView(), nullptr);
}
