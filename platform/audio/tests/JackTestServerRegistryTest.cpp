// A test that died with its server killed (a timeout's SIGKILL, a server that would not stop)
// left the server's place in the machine's registry of eight taken, and every later start on
// the machine waited for it in vain once eight were left: a start that finds the registry full
// frees the places of test servers whose test has gone, and no other.
#include "platform/audio/tests/JackTestServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace lumetra::audio {
namespace { namespace LUMETRA_UNIT {

using testing::JackTestServer;

// Whether the machine's registry of JACK servers holds a place under the server's name.
bool registryHolds(const std::string& server) {
    std::string bytes;
    if (FILE* file = std::fopen("/dev/shm/jack-shm-registry", "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes.find(":" + server + ":") != std::string::npos;
}

TEST(JackTestServerRegistry, TheTestServersWhoseTestHasGoneGiveTheirPlacesBack) {
    // A test process that has gone: its process id names its server, killed under it.
    pid_t gone = 0;
    char truth[] = "true";
    char* argv[] = {truth, nullptr};
    ASSERT_EQ(posix_spawnp(&gone, "true", nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(gone, &status, 0), gone);
    const std::string dead = "lumetra-test-" + std::to_string(gone) + "-0";
    auto killed = std::make_unique<JackTestServer>(dead);
    LUMETRA_NEED_JACK(*killed);
    killed->kill9();
    EXPECT_TRUE(registryHolds(dead)) << "a server killed with its test keeps its place";
    JackTestServer beside;
    LUMETRA_NEED_JACK(beside);
    JackTestServer::reclaimDeadPlaces();
    EXPECT_FALSE(registryHolds(dead)) << "the place of " << dead << " is given back";
    EXPECT_TRUE(registryHolds(beside.name())) << "a running test server keeps its place";
    jack_client_t* client = beside.openClient("still");
    EXPECT_NE(client, nullptr) << "the running server still serves";
    if (client) ::lumetra::audio::testing::closeTestClient(client);
}

}} // namespace ::LUMETRA_UNIT
} // namespace lumetra::audio
