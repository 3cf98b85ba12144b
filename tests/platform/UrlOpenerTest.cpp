/*
 * Checks which addresses are accepted as web addresses and how they are handed to a browser
 * command. The fixture swaps in a launcher that records each argument list and answers with a
 * flag, so its tests can follow an address from IsWebAddress through OpenUrl to the launcher while
 * the log is captured. A refused address must stop before the launcher and leave one log line, an
 * accepted one must arrive without any, and a failed launch must be logged. The last test bypasses
 * the fixture and calls SpawnDetached with real argument lists.
 */
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/FrameHelper.h"

namespace {

using namespace kw;

// Puts a recording launcher in place for the test's length; no browser is ever started.
class PlatformUrl : public ::testing::Test {
protected:
    PlatformUrl() {
        previous = SetUrlLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return launcherWorks;
        });
    }
    // The recording lambda holds this, so the previous launcher has to be back before the members
    // it writes to are destroyed.
    ~PlatformUrl() override { SetUrlLauncher(previous); }

    UrlLauncher previous;
    std::vector<std::vector<std::string>> launched;
    // Read at each launch, so a test can change it after the fixture is built.
    bool launcherWorks = true;
    test::LogCapture log;
};

TEST_F(PlatformUrl, RefusesEverythingButWebAddresses) {
    // The entry with an embedded NUL passes its length, 22, explicitly. Built from the bare
    // literal, the string would end after the slash and lose the characters under test.
    const std::string refused[] = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript://%0aalert(1)",
        "mailto:someone@example.org",
        "ftp://example.org/file",
        "example.org",
        "//example.org",
        "http:",
        "http://",
        "https:///etc/passwd",
        "https://?q",
        " https://example.org",
        "https://example.org/a b",
        "https://example.org/\n--help",
        "https://example.org/\tx",
        "https://example.org/\x7f",
        std::string("https://example.org/\0x", 22),
        "https://" + std::string(9000, 'a'),
    };
    for (const std::string& url : refused) {
        // Cleared for each address, so that the count of one below belongs to this address alone.
        log.Clear();
        EXPECT_FALSE(IsWebAddress(url)) << url;
        EXPECT_FALSE(OpenUrl(url)) << url;
        ASSERT_EQ(log.lines().size(), 1u) << url;
        EXPECT_NE(log.lines()[0].text.find("not opening"), std::string::npos) << log.lines()[0].text;
        // A line break inside the address must not split the message into two log lines.
        EXPECT_EQ(log.lines()[0].text.find('\n'), std::string::npos) << "control characters are escaped";
    }
    EXPECT_TRUE(launched.empty());
}

TEST_F(PlatformUrl, HandsTheAddressAsOneArgumentOfItsOwn) {
    const std::string good[] = {
        "https://example.org/keyway",
        "http://example.org",
        "HTTPS://Example.org/Path?id=com.example.app&hl=en#top",
        "https://example.org/$(touch%20x);rm*`id`'\"|&",
    };
    for (const std::string& url : good) {
        launched.clear();
        EXPECT_TRUE(IsWebAddress(url)) << url;
        EXPECT_TRUE(OpenUrl(url)) << url;
        ASSERT_EQ(launched.size(), 1u) << url;
        EXPECT_EQ(launched[0], BrowserCommand(url));
#if defined(__linux__) && !defined(__ANDROID__)
        // The whole address, shell characters included, must be a single element after the program
        // name.
        EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", url}));
#elif defined(__APPLE__)
        EXPECT_EQ(launched[0][0], "open");
#endif
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PlatformUrl, ALauncherThatFailsIsReported) {
    launcherWorks = false;
    EXPECT_FALSE(OpenUrl("https://example.org"));
    // The launcher was reached exactly once, so the false result comes from its answer and not
    // from a refused address, and there is no second try.
    EXPECT_EQ(launched.size(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("could not start the browser"), std::string::npos);
}

TEST(PlatformUrlLauncher, SpawnsWithoutAShellAndFailsForAMissingProgram) {
    // An empty list names no program to start, so it has to fail like a program that cannot be
    // found.
    EXPECT_FALSE(SpawnDetached({}));
    EXPECT_FALSE(SpawnDetached({"keyway-no-such-program-anywhere", "https://example.org"}));
    // The argument reaches the program as it is: a shell would have run the command inside it.
    EXPECT_TRUE(SpawnDetached({"true", "https://example.org/;exit 1"}));
}

}  // namespace
