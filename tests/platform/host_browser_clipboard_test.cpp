// The browser opens plain web addresses only and remembers the last one; the
// clipboard is in-process until a host is put in place; both belong to a run.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/log/Debug.h"
#include "platform/host/Browser.h"
#include "platform/host/Clipboard.h"

namespace {

using platform::Browser;
using platform::Clipboard;

// Collects the log of each test in memory. The constructor body runs after the member
// initializers, so the log declared last is ready when it is added; the destructor takes the same
// sink out again so that later tests do not write to it.
class HostServices : public ::testing::Test {
protected:
    HostServices() { engine::Debug::AddSink(log); }
    ~HostServices() override { engine::Debug::RemoveSink(log); }
    // Looks for a part of a line, so a test need not know the whole text.
    bool Logged(const std::string& part) const {
        for (auto& line : log->Lines())
            if (line.Text.find(part) != std::string::npos) return true;
        return false;
    }
    // Every case starts in a run of its own and ends it.
    std::unique_ptr<engine::Scene> run = std::make_unique<engine::Scene>();
    std::shared_ptr<engine::MemoryLogSink> log = std::make_shared<engine::MemoryLogSink>();
};

TEST_F(HostServices, OnlyPlainHttpAndHttpsAddressesCountAsWebAddresses) {
    struct Case {
        std::string address;
        bool web;
    } cases[] = {
        {"https://track.example/resi?no=JP123", true},
        {"http://127.0.0.1:8080/", true},
        {"HTTPS://Example.com", true},
        {"https://", false},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n--new-window", false},
        {"https://example.com/\t", false},
        {"https://example.com/\x7f", false},
        {" https://example.com", false},
        {"-https://example.com", false},
    };
    for (auto& c : cases) EXPECT_EQ(Browser::IsWebAddress(c.address), c.web) << c.address;
}

TEST_F(HostServices, AnAcceptedAddressIsRecordedLoggedAndHandedToTheOpener) {
    std::vector<std::string> opened;
    EXPECT_EQ(Browser::LastOpened(), "");
    // Headless: no opener, the address is only recorded.
    EXPECT_TRUE(Browser::Open("https://track.example/1").Ok());
    EXPECT_EQ(Browser::LastOpened(), "https://track.example/1");
    EXPECT_TRUE(Logged("[Browser] Opening https://track.example/1"));

    // From here on an accepted address also reaches this function, whose status becomes the result
    // of Open. The list holds only the second address because the first was opened before there
    // was an opener.
    Browser::SetOpener([&](const std::string& address) {
        opened.push_back(address);
        return engine::Status::Success();
    });
    EXPECT_TRUE(Browser::Open("https://track.example/2").Ok());
    EXPECT_EQ(opened, std::vector<std::string>{"https://track.example/2"});

    // The refusal comes before the opener and before the record, so both still show the second
    // address.
    auto refused = Browser::Open("file:///etc/passwd");
    EXPECT_EQ(refused.Code, engine::StatusCode::InvalidData);
    EXPECT_EQ(opened.size(), 1u) << "a refused address never reaches the opener";
    EXPECT_EQ(Browser::LastOpened(), "https://track.example/2") << "nor replaces the last address";
    EXPECT_TRUE(Logged("[Browser] Refused to open \"file:///etc/passwd\""));

    // A failing opener's code is passed back to the caller and its message goes to the log.
    Browser::SetOpener([](const std::string&) { return engine::Status::Error(engine::StatusCode::Unavailable, "no desktop"); });
    EXPECT_EQ(Browser::Open("https://track.example/3").Code, engine::StatusCode::Unavailable);
    EXPECT_TRUE(Logged("[Browser] no desktop"));
}

// The desktop opener checks the address itself, so a direct call that goes around Open is refused
// in the same way.
TEST_F(HostServices, TheDesktopOpenerRefusesWhatIsNotAWebAddressBeforeStartingAnything) {
    // Only refusals are tried here: an accepted address would start a real browser.
    for (const char* address : {"file:///etc/passwd", "--help", "https://a b"})
        EXPECT_EQ(Browser::OpenWithDesktopOpener(address).Code, engine::StatusCode::InvalidData) << address;
}

TEST_F(HostServices, TheClipboardIsInProcessUntilAHostTakesOver) {
    EXPECT_EQ(Clipboard::GetText(), "");
    Clipboard::SetText("JP1234567890");
    EXPECT_EQ(Clipboard::GetText(), "JP1234567890");

    // Its GetText returns a fixed text that was never set, which shows that the answer comes from
    // the host and not from a copy kept in the process.
    struct Recording : Clipboard::Host {
        std::vector<std::string> set;
        void SetText(const std::string& text) override { set.push_back(text); }
        std::string GetText() override { return "from the desktop"; }
    };
    // The test keeps its own share of the host, to read what was recorded.
    auto host = std::make_shared<Recording>();
    Clipboard::SetHost(host);
    Clipboard::SetText("JP1");
    EXPECT_EQ(host->set, std::vector<std::string>{"JP1"});
    EXPECT_EQ(Clipboard::GetText(), "from the desktop");
    Clipboard::SetHost(nullptr);
    // The number copied before the host took over does not come back either.
    EXPECT_EQ(Clipboard::GetText(), "") << "back to an empty in-process clipboard";
}

TEST_F(HostServices, EndingARunForgetsTheClipboardTheOpenerAndTheLastAddress) {
    int opened = 0;
    Browser::SetOpener([&](const std::string&) {
        ++opened;
        return engine::Status::Success();
    });
    Browser::Open("https://track.example/1");
    Clipboard::SetText("kept for this run only");
    // Ended before the next run is made. Assigning alone would build the new scene while the old
    // one still lived, and the end of the old run would come after the start of the new one.
    run.reset();
    run = std::make_unique<engine::Scene>();
    EXPECT_EQ(Browser::LastOpened(), "");
    EXPECT_EQ(Clipboard::GetText(), "");
    Browser::Open("https://track.example/2");
    // The count comes from the first Open. A 2 would mean that the opener, which refers to a local
    // variable of its test, had outlived its run.
    EXPECT_EQ(opened, 1) << "the opener of the last run is gone";
}

} // namespace
