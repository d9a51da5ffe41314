// File > Open URL... on the real application: the URL typed into its dialog is fetched from
// an FTP server the test runs on 127.0.0.1 into the Downloads folder of the user's data
// folder and opened as a project; a file the server lacks, or a server that refuses the
// connection, is said in an alert and leaves nothing in the folder.
#include "project/app/tests/AppFixture.h"
#include "project/app/tests/AppMenuScenes.h"

#include "network/tests/FtpTestServer.h"
#include "persistence/files/FPath.h"
#include "platform/ui/KeyCodes.h"
#include "project/app/PApplication.h"
#include "project/document/PArrangement.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/windows/UDesktop.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

namespace fs = std::filesystem;

using AppOpenUrl = AppTest;

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

UCommonDialog* shownPrompt()
{
    auto* dialog = dynamic_cast<UCommonDialog*>(UDesktop::getDesktop()->getModalDialog());
    return dialog && dialog->isShown() ? dialog : nullptr;
}

// A port of 127.0.0.1 on which nothing listens: bound, then let go.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(AppOpenUrl, TheTypedFtpUrlsProjectOpensFromDownloadsAndAFailureSaysWhyAndLeavesNothing)
{
    // A project of its own to serve, made by the command line.
    const fs::path made = folders.root() / "Served";
    ASSERT_EQ(runCommand(demoCliCommand(folders.root()) + "new " + quoted(made) + " >/dev/null 2>&1"), 0);
    const std::string served = bytesOf(made / "Served.lpr");
    ASSERT_FALSE(served.empty());
    FtpTestServer server;
    server.folders.insert("/songs");
    server.files["/songs/Served.lpr"] = served;
    const std::string at = "127.0.0.1:" + std::to_string(server.port());
    const int refusing = freePort();
    ASSERT_GT(refusing, 0);
    const fs::path downloads = folders.root() / "data" / "Lumetra" / "Downloads";

    PApplication* application = startOnTheDemo();
    ASSERT_NE(application, nullptr);
    struct Typed {
        std::string url;
        std::string alertSays; // empty: the project opens
    };
    const std::vector<Typed> typed = {
        {"ftp://alice:secret@" + at + "/songs/Served.lpr", ""},
        {"ftp://" + at + "/songs/none.lpr", "the FTP server answers \"File not found !\""},
        {"ftp://127.0.0.1:" + std::to_string(refusing) + "/songs/Served.lpr", "failed: "},
    };
    std::vector<std::string> opened; // the active project's file after each URL
    std::vector<std::vector<std::string>> folderAfter;
    std::vector<size_t> alertsAfter;
    std::vector<std::string> lastAlert;
    std::vector<Step> steps;
    for (const Typed& t : typed) {
        steps.push_back([&] { return scriptPlayed(host) && clickMenuItem(host, {"File", "Open URL..."}); });
        steps.push_back([&, t] {
            if (!scriptPlayed(host) || !shownPrompt())
                return false;
            // The fetched project stands elsewhere than it was made: the user takes its new
            // place as its working folder.
            if (t.alertSays.empty())
                host.answerNextAlert(1);
            host.type(t.url).hold(100).key(ui::kKeyReturn).hold(200);
            return true;
        });
        steps.push_back([&] {
            if (!scriptPlayed(host) || shownPrompt())
                return false;
            PArrangement* active = activeProjectOf(*application);
            FNPath* path = active ? active->getDocumentPath() : nullptr;
            opened.push_back(path ? path->nativePath() : "");
            folderAfter.push_back(namesIn(downloads));
            const auto& records = host.alerts().records();
            alertsAfter.push_back(records.size());
            lastAlert.push_back(records.empty() ? "" : records.back().request.message);
            return true;
        });
    }
    runSteps(*application, steps);
    application->release();

    ASSERT_EQ(opened.size(), typed.size());
    // The fetched project is the one in front, from its place in Downloads, byte for byte.
    EXPECT_EQ(opened[0], (downloads / "Served.lpr").string());
    EXPECT_EQ(bytesOf(downloads / "Served.lpr"), served);
    ASSERT_EQ(alertsAfter[0], 1u);
    EXPECT_NE(lastAlert[0].find("The project file has been moved!"), std::string::npos) << lastAlert[0];
    EXPECT_EQ(folderAfter[0], std::vector<std::string>{"Served.lpr"});
    // Each failure: one alert naming the URL and the cause, nothing more in the folder, the
    // fetched project still in front.
    for (size_t i = 1; i < typed.size(); ++i) {
        SCOPED_TRACE(typed[i].url);
        EXPECT_EQ(alertsAfter[i], i + 1);
        EXPECT_EQ(folderAfter[i], std::vector<std::string>{"Served.lpr"});
        EXPECT_EQ(opened[i], opened[0]);
        EXPECT_NE(lastAlert[i].find("\"" + typed[i].url + "\""), std::string::npos) << lastAlert[i];
        EXPECT_NE(lastAlert[i].find(typed[i].alertSays), std::string::npos) << lastAlert[i];
    }
}

}} // namespace
} // namespace lumetra::testing
