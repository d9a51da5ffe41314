// lumetra-skin-demo: the program's own skin on its own. Loads the bundle's skin archive (or
// the skin file named), builds its "Demo" template into a window and runs until the window
// is closed; `--screenshot OUT.png` saves the desktop once the window is drawn and ends.
#include "foundation/messaging/FIdleReceivers.h"
#include "foundation/messaging/FMessage.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FPath.h"
#include "platform/raster/Png.h"
#include "platform/ui/SdlBackend.h"
#include "platform/ui/WindowServer.h"
#include "ui/controls/ControlsRegistration.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UValue.h"
#include "ui/skin/SkinRegistration.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"
#include "ui/windows/UDocWindow.h"
#include "foundation/object/FInitializer.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace lumetra;

// Answers the demo's values: the knob at the middle of its range.
class DemoClient : public UDescriptionClient {
public:
    DemoClient() { level_.setValue(50); }
    UValue* getValue(const char* name) override
    {
        // Any other name, or a null one, gets null. The pointer handed out is to a member, so it
        // is good only while this client lives.
        return name && std::strcmp(name, "DemoLevel") == 0 ? &level_ : nullptr;
    }

private:
    UIntValue level_{0, 100};
};

// IdleWatch keeps a pointer to the demo, and its handleMessage is defined below SkinDemo because
// it calls that class's methods.
class SkinDemo;

// Each idle pass: the screenshot once the window has been drawn, or the end when the window
// was closed.
class IdleWatch : public CmObject {
public:
    explicit IdleWatch(SkinDemo* demo) : demo_(demo) {}
    bool handleMessage(FMessage* message) override;

private:
    // Not owned: the demo holds the watch and removes it from the idle receivers in its own
    // destructor.
    SkinDemo* demo_;
    // Idle passes in a row that found the window drawn; one that did not sets it back to 0.
    int drawnPasses_ = 0;
};

// Owns the value client, the window pointer and the idle watch. initialize builds the window, the
// watch then asks windowGone and windowDrawn on each idle pass, and failures are kept in exitCode_
// for main to return.
class SkinDemo : public UApplication {
public:
    SkinDemo(std::string skin, std::string screenshot)
        : UApplication(0, "Lumetra Skin Demo"), skin_(std::move(skin)), screenshot_(std::move(screenshot))
    {
        UIWizard::instance();
    }
    ~SkinDemo() override
    {
        // The watch is null when initialize stopped before creating it. It leaves the receiver
        // list before the reference is dropped, so no idle message can reach it through a demo
        // that is going away.
        if (watch_) {
            getController()->removeIdleReceiver(watch_);
            watch_->release();
        }
    }

    bool initialize() override
    {
        if (!UApplication::initialize())
            return false;
        FNPath path;
        // Without a skin argument the path is Resources/skin.brf inside the bundle's contents
        // folder.
        if (skin_.empty()) {
            path = FNPath("skin.brf", FNPath("Resources", getController()->getBundleContentsFolder(), kPathFolder),
                          kPathFile);
        } else {
            path = FNPath(skin_.c_str(), kPathFile);
        }
        if (!loadSkin(path)) {
            exitCode_ = 1;
            getController()->quit();
            return false;
        }
        // The view is built with the address of client_, a member, so the values it asks for last
        // as long as the application object.
        UView* demo = UIWizard::instance().createView("Demo", &client_);
        if (!demo) {
            std::fprintf(stderr, "lumetra-skin-demo: the skin has no \"Demo\" template\n");
            exitCode_ = 1;
            getController()->quit();
            return false;
        }
        // The rectangle takes edges, not a size: a template of 400 by 300 gives 60, 80, 460, 380.
        window_ = new UDocWindow(URect(60, 80, 60 + demo->getWidth(), 80 + demo->getHeight()), UWindow::kStyleCloseBox,
                                 demo->getName().text());
        window_->addChild(demo);
        window_->show();
        watch_ = new IdleWatch(this);
        getController()->addIdleReceiver(watch_);
        return true;
    }

    // Looks for the window among the desktop's document windows and compares addresses only, so
    // window_ is not dereferenced and may point to a window already destroyed.
    bool windowGone() const
    {
        for (UWindow* window : getController()->getDesktop()->getWindows(UDesktop::kDocumentPlane))
            if (window == window_)
                return false;
        return true;
    }
    // windowGone has to be asked first: the calls after it go through window_.
    bool windowDrawn() const { return !windowGone() && window_->isShown() && window_->getInvalidArea().isEmpty(); }
    const std::string& screenshot() const { return screenshot_; }
    void takeScreenshot()
    {
        ui::WindowServer& server = ui::WindowServer::instance();
        server.flush();
        std::string error;
        bool written = false;
        // With the SDL backend the picture is read back from it; any other backend gets the
        // server's own composite.
        if (auto* sdl = dynamic_cast<ui::SdlBackend*>(&server.backend())) {
            raster::PixelMap shot(1, 1, 32);
            // If the read back fails, nothing is written and error stays empty, so the message
            // below ends without a colon and reason.
            written = sdl->readBack(shot) && raster::writePng(shot, screenshot_, false, &error);
        } else {
            written = raster::writePng(server.composite(), screenshot_, false, &error);
        }
        if (!written) {
            std::fprintf(stderr, "lumetra-skin-demo: the screenshot \"%s\" could not be written%s%s\n",
                         screenshot_.c_str(), error.empty() ? "" : ": ", error.c_str());
            exitCode_ = 1;
        }
        // Quits whether or not the file was written; the difference shows only in the exit code.
        getController()->quit();
    }
    int exitCode() const { return exitCode_; }

private:
    std::string skin_;
    std::string screenshot_;
    DemoClient client_;
    UDocWindow* window_ = nullptr;
    IdleWatch* watch_ = nullptr;
    int exitCode_ = 0;
};

bool IdleWatch::handleMessage(FMessage* message)
{
    if (!message || !message->isID(UController::kIdleMessage))
        return false;
    // Tested before the screenshot, so closing the window early ends the run without one.
    if (demo_->windowGone()) {
        UController::getController()->quit();
        return false;
    }
    if (demo_->screenshot().empty())
        return false;
    // Drawn, and one whole pass later still nothing to draw.
    drawnPasses_ = demo_->windowDrawn() ? drawnPasses_ + 1 : 0;
    // Drawn, invalid, drawn, drawn counts 1, 0, 1, 2, and the picture is taken on the fourth pass.
    if (drawnPasses_ >= 2)
        demo_->takeScreenshot();
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::string skin, screenshot;
    for (int i = 1; i < argc; ++i) {
        // As the last argument, with no file name after it, the option falls through to the usage
        // message; so does a second skin name.
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (argv[i][0] != '-' && skin.empty()) {
            skin = argv[i];
        } else {
            std::fprintf(stderr, "usage: lumetra-skin-demo [SKIN.xml|SKIN.brf] [--screenshot OUT.png]\n");
            return 2;
        }
    }
    registerSkin();
    FInitializer::runAll();
    if (!screenshot.empty())
        UApplication::setMinimumSplashTime(0);
    auto* demo = new SkinDemo(skin, screenshot);
    demo->run();
    // Read before release, after which the demo may no longer exist.
    const int code = demo->exitCode();
    demo->release();
    return code;
}
