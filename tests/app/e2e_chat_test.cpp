// The chat through the real dunmarel program, headless, driven line by line
// by its automation driver, against a backend of the test's own that a second
// party, the shop's own program, answers through: a customer writes from the open chat, the
// shop's answer arrives in it, answers while the chat is closed count in the
// side menu until it is opened, and the whole conversation is there after a
// restart. A send that fails (the backend gone, or refusing it) keeps the
// text in the input and says why.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "backend/Backend.h"
#include "backend/admin/AdminSecret.h"
#include "backend/admin/ShopData.h"
#include "tests/support/DrivenProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::DrivenProgram;

const char* const kRegister =
    "waitfor //LoginPanel visible 30\n"
    "waitfor //FaderPanel hidden\n"
    "click Panel Parent/LoginPanel/CreateNewUserButton\n"
    "waitfor //RegisterPanel visible\n"
    "waitfor //FaderPanel hidden\n"
    "type Panel Parent/RegisterPanel/NameInputField Ana Lestari\n"
    "type Panel Parent/RegisterPanel/PhoneNumberInputField 081234567\n"
    "type Panel Parent/RegisterPanel/EmailInputField ana@example.com\n"
    "type Panel Parent/RegisterPanel/PasswordInputField ana-pass-1\n"
    "click Panel Parent/RegisterPanel/RegisterButton\n"
    "waitfor //HomePanel visible 30\n"
    "waitfor //LoadingPanel hidden 30\n"
    "waitfor //FaderPanel hidden 10\n"
    "waitfor //BusyPanel hidden 30\n";

const char* const kOpenChat =
    "click //ToggleMoreDetailPanelButton\n"
    "wait 0.4\n"
    "click //MoreDetailButtonParent/Chat\n"
    "waitfor //ChatPanel visible\n"
    "wait 0.4\n";

std::string Row(int n, const std::string& part) { return "//MessageItemContent/Message" + std::to_string(n) + "/Bubble/" + part; }

// The line a dump writes for a text.
std::string DumpedText(const std::string& name, const std::string& text, const std::string& kind = "Text") {
    return name + " | " + kind + " | " + text;
}

// The shop: its data over the admin endpoint, its answers through its own
// program (dunmarel-backend chat reply), which stores an answer and then
// pushes it to the customer's device.
class Shop {
public:
    Shop(const backend::Backend& server, std::filesystem::path dataDir)
        : _dataDir(std::move(dataDir)), _data(backend::admin::ConnectShopData(server.BaseUrl(), backend::admin::ReadSecret(_dataDir))) {}

    // The stored messages, waited for by wall time until there are at least count.
    nlohmann::json Messages(std::size_t count, double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        for (;;) {
            auto all = _data->Read("/Message");
            if ((all.is_object() && all.size() >= count) || std::chrono::steady_clock::now() >= deadline) return all;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // The program's exit status and what it wrote (the texts hold no quote).
    testsupport::ProgramResult Answer(const std::string& customer, const std::string& text) {
        return testsupport::RunCommand(testsupport::BuiltProgram("dunmarel-backend") + " chat reply " + customer + " '" + text +
                                       "' --data-dir " + _dataDir.string() + " 2>&1");
    }

private:
    std::filesystem::path _dataDir;
    std::unique_ptr<backend::admin::ShopData> _data;
};

class E2EChat : public ::testing::Test {
protected:
    testsupport::TempDir temp{"dunmarel-e2e-chat"};
    const std::filesystem::path& dir = temp.Path();

    std::unique_ptr<backend::Backend> StartBackend() {
        backend::BackendOptions options;
        options.dataDir = dir / "backend";
        options.seedDemoShop = false;
        options.log = [](const std::string&) {};
        auto server = std::make_unique<backend::Backend>(options);
        server->Start();
        return server;
    }

    std::unique_ptr<DrivenProgram> StartApp(const backend::Backend& server) {
        return std::make_unique<DrivenProgram>(std::vector<std::string>{testsupport::BuiltProgram("dunmarel"), "--headless", "--data-dir",
                                                                        (dir / "data").string(), "--backend", server.BaseUrl(), "--script", "-"});
    }
};

} // namespace

TEST_F(E2EChat, TheShopsAnswersReachTheOpenChatTheClosedChatsCounterAndTheNextStart) {
    auto server = StartBackend();
    Shop shop(*server, dir / "backend");
    auto app = StartApp(*server);

    // The customer writes from the open chat; the row shows once the message is sent and stored.
    app->Send(std::string(kRegister) + kOpenChat +
              "type //MessageInputField Is the linen shirt in M?\n"
              "click //SendButton\n"
              "waitfor " + Row(1, "MessageValueText") + " text=Is the linen shirt in M?\n"
              "expect //MessageInputField text=\"\"\n"
              "dump " + Row(1, "SenderNameText") + "\n");
    ASSERT_TRUE(app->ReadUntil(DumpedText("SenderNameText", "Ana Lestari"))) << app->Output();
    auto stored = shop.Messages(1);
    ASSERT_TRUE(stored.is_object() && stored.size() == 1) << stored.dump();
    const auto question = stored.begin().value();
    EXPECT_EQ(question["data"]["message"], "Is the linen shirt in M?");
    EXPECT_EQ(question["senderName"], "Ana Lestari");

    // The answer pops into the open chat, and the side menu counts nothing.
    {
        auto answered = shop.Answer("ana@example.com", "Yes, two left in M.");
        ASSERT_EQ(answered.status, 0) << answered.output;
    }
    app->Send("waitfor " + Row(2, "MessageValueText") + " text=\"Yes, two left in M.\" 30\n"
              "click //ToggleMoreDetailPanelButton\n"
              "wait 0.4\n"
              "expect //MoreDetailButtonParent/Chat/Counter/CounterText text=0\n"
              "dump " + Row(2, "SenderNameText") + "\n");
    ASSERT_TRUE(app->ReadUntil(DumpedText("SenderNameText", "Dunmarel"))) << app->Output();

    // Left for the contact screen, the chat counts what arrives in the side menu.
    app->Send("click //MoreDetailButtonParent/Contact Us\n"
              "waitfor //ContactPanel visible\n"
              "dump //CurrentStateText\n");
    ASSERT_TRUE(app->ReadUntil(DumpedText("CurrentStateText", "CONTACT"))) << app->Output();
    {
        auto answered = shop.Answer("ana@example.com", "Shall I keep one for you?");
        ASSERT_EQ(answered.status, 0) << answered.output;
    }
    {
        auto answered = shop.Answer("ana@example.com", "Until Friday.");
        ASSERT_EQ(answered.status, 0) << answered.output;
    }
    app->Send("click //ToggleMoreDetailPanelButton\n"
              "wait 0.4\n"
              "waitfor //MoreDetailButtonParent/Chat/Counter/CounterText text=\"2\" 30\n"
              "click //MoreDetailButtonParent/Chat\n"
              "waitfor //ChatPanel visible\n"
              "wait 0.4\n"
              "expect " + Row(3, "MessageValueText") + " text=Shall I keep one for you?\n"
              "expect " + Row(4, "MessageValueText") + " text=Until Friday.\n"
              "click //ToggleMoreDetailPanelButton\n"
              "wait 0.4\n"
              "dump //MoreDetailButtonParent/Chat/Counter/CounterText\n");
    ASSERT_TRUE(app->ReadUntil(DumpedText("CounterText", "0", "Text,Image"))) << app->Output();
    app->Send("quit\n");
    ASSERT_EQ(app->Finish(), 0) << app->Output();

    // The next start signs in from the saved sign-in and shows the same conversation, oldest first.
    app = StartApp(*server);
    app->Send("waitfor //HomePanel visible 30\n"
              "waitfor //LoadingPanel hidden 30\n"
              "waitfor //FaderPanel hidden 10\n"
              "waitfor //BusyPanel hidden 30\n" +
              std::string(kOpenChat) + "expect " + Row(1, "MessageValueText") + " text=Is the linen shirt in M?\n" + "expect " +
              Row(2, "MessageValueText") + " text=Yes, two left in M.\n" + "expect " + Row(3, "MessageValueText") +
              " text=Shall I keep one for you?\n" + "expect " + Row(4, "MessageValueText") + " text=Until Friday.\n" + "quit\n");
    EXPECT_EQ(app->Finish(), 0) << app->Output();
}

TEST_F(E2EChat, ASendThatFailsKeepsTheTextAndSaysWhy) {
    auto server = StartBackend();
    auto app = StartApp(*server);
    app->Send(std::string(kRegister) + kOpenChat +
              "type //MessageInputField Is the linen shirt in M?\n"
              "dump //MessageInputField\n");
    ASSERT_TRUE(app->ReadUntil("MessageInputField | InputField,Image | Is the linen shirt in M?")) << app->Output();

    // The backend goes away while the customer writes.
    server->Stop();
    app->Send("click //SendButton\n"
              "waitfor //SendButton interactable 60\n"
              "expect //MessageInputField text=Is the linen shirt in M?\n"
              "dump //SendStatusText\n"
              "quit\n");
    ASSERT_TRUE(app->ReadUntil("SendStatusText | Text | Not sent: ")) << app->Output();
    EXPECT_EQ(app->Finish(), 0) << app->Output();
    EXPECT_EQ(app->Output().find("MessageItemContent/Message1"), std::string::npos) << "no row for a message not sent";
}

TEST_F(E2EChat, ASendTheBackendRefusesKeepsTheTextAndSaysWhy) {
    auto server = StartBackend();
    Shop shop(*server, dir / "backend");
    auto app = StartApp(*server);
    // More than a push may carry: the push service answers with a refusal.
    std::string text;
    while (text.size() < 4500) text += "Could you check the sizes of the linen shirt once more? ";
    app->Send(std::string(kRegister) + kOpenChat +
              "type //MessageInputField " + text + "\n"
              "click //SendButton\n"
              "waitfor //SendButton interactable 60\n"
              "expect //MessageInputField text=" + text + "\n"
              "dump //SendStatusText\n"
              "quit\n");
    ASSERT_TRUE(app->ReadUntil(DumpedText("SendStatusText", "Not sent: MessageTooBig. Tap send to try again."))) << app->Output();
    EXPECT_EQ(app->Finish(), 0) << app->Output();
    EXPECT_EQ(app->Output().find("MessageItemContent/Message1"), std::string::npos) << "no row for a message not sent";
    EXPECT_TRUE(shop.Messages(1, 0).is_null()) << "nothing stored";
}
