// The chat and contact screens with their real templates, headless: the rows
// and their bubbles, the send time, the unread counter of the side menu, the
// rebuilt rows, the scroll to the newest row, a send the push service
// refuses, the keyboard lift and the contact details.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "app/Items/MessageItem.h"
#include "app/Managers/FirebaseAuthenticationManager.h"
#include "app/Managers/FirebaseDatabaseManager.h"
#include "app/Managers/FirebaseMessagingManager.h"
#include "app/Managers/PushMessagingService.h"
#include "app/Panels/ChatPanel.h"
#include "app/Panels/ContactPanel.h"
#include "app/Panels/MoreDetailPanel.h"
#include "app/Panels/TopPanel.h"
#include "catalogue_fixture.h"
#include "engine/input/EventSystem.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Templates.h"
#include "engine/widgets/Text.h"
#include "messaging_fixture.h"
#include "tests/support/TimeZone.h"

using testing_app::CatalogueRun;
using testing_app::PushIdAt;
using testing_app::ScriptedPush;

namespace {

using testing_support::TimeZone;

// Adds a ContactPanel block to the shared catalogue settings. The fixture starts its run with the
// result, and the contact test looks its lines up by the labels given here, as in
// "ContactPanel/Content/Card/WhatsApp/Value", so a changed label needs the same change in that
// path.
nlohmann::ordered_json ChatSettings() {
    auto settings = testing_app::CatalogueSettings();
    settings["ContactPanel"] = nlohmann::ordered_json::parse(R"({"Greeting": "Write to us any time.",
        "ContactList": [{"Label": "WhatsApp", "Value": "+62 812 0000 1234"}, {"Label": "E-mail", "Value": "hello@shop.example"}]})");
    return settings;
}

// The time goes in only through the id, made from microseconds since 1970 in UTC. Tests that need
// separate messages must pass different values, and passing the same value again is how a repeated
// id is made. A sender other than "me", the text "null" included, gets the shop's name.
std::shared_ptr<Message> MessageFrom(const std::string& from, const std::string& text, long long micros = 1583482847219043) {
    auto message = std::make_shared<Message>();
    message->MessageId = PushIdAt(micros);
    message->from = from;
    message->senderName = from == "me" ? "Ana" : "Dunmarel";
    message->data.message = text;
    return message;
}

// The fixture signs in a user with the id "me", puts the messaging manager into the scene and
// installs a scripted push service. Incoming messages are handed straight to OnGetNewMessage,
// while sends go out through the push object and can be read back from its Posts.
class ChatScreens : public ::testing::Test {
protected:
    // The message row and both panels are added to the run's template lists here. Chat()
    // dereferences the panel it looks up, so ChatPanel has to be listed before a test asks for it.
    CatalogueRun run{ChatSettings(), [](testing_app::AppTestRun& app) {
                         auto& registry = engine::TemplateRegistry::Global();
                         app.Gui().TemplateList.push_back(*registry.Find("MessageItem"));
                         app.Gui().PanelTemplates.push_back(*registry.Find("ChatPanel"));
                         app.Gui().PanelTemplates.push_back(*registry.Find("ContactPanel"));
                     }};
    ScriptedPush push;

    void SetUp() override {
        // The component is added before Instance() is dereferenced to set the user. The id "me" is
        // the one that makes a row count as the user's own in the bubble test.
        auto& root = run.App().Scene().Root();
        auto* auth = root.CreateChild("FirebaseAuthenticationManager")->AddComponent<FirebaseAuthenticationManager>();
        auto user = std::make_shared<SignedInUser>();
        user->UserId = "me";
        FirebaseAuthenticationManager::Instance()->User = user;
        (void)auth;
        root.CreateChild("FirebaseMessagingManager")->AddComponent<FirebaseMessagingManager>();
        // The service is installed by address and lives in the fixture, so TearDown installs
        // nullptr before the member is destroyed.
        push_messaging::Install(&push);
    }
    void TearDown() override { push_messaging::Install(nullptr); }

    ChatPanel& Chat() { return *run.App().Gui().GetPanel<ChatPanel>(); }
    // Returns the text of the first menu entry marked as a counter. Without such an entry it gives
    // a text no count can equal, so the comparison fails with a readable message.
    std::string ChatCounter() {
        for (auto& item : run.Top().MoreDetailPanel->MoreDetailItemList)
            if (item->IsCounter) return item->CounterText()->GetText();
        return "(no counter)";
    }
    // Switches to the named panel, then runs two frames so that work left to the next frames is
    // done before a test looks at the screen.
    void Show(const char* name) {
        run.App().Gui().ShowPanelOnly(name, true, nullptr);
        run.App().Frames(2);
    }
};

} // namespace

TEST_F(ChatScreens, ARowShowsNameTextAndTheLocalTimeOfDayFromTheId) {
    // The row shows local time, so the zone is fixed here; otherwise the expected text would
    // depend on the machine running the test.
    TimeZone jakarta("Asia/Jakarta");
    // 2020-03-06 08:20:47.219043 UTC; Jakarta is seven hours ahead.
    Chat().OnGetNewMessage(MessageFrom("shop", "Yes, M is in stock"));
    ASSERT_EQ(Chat().MessageItemList.size(), 1u);
    auto& row = *Chat().MessageItemList[0];
    // 08:20:47 plus seven hours gives 15:20:47; the fraction .219043 is not shown.
    EXPECT_EQ(row.TimeValueText->GetText(), "15:20:47");
    EXPECT_EQ(row.SenderNameText->GetText(), "Dunmarel");
    EXPECT_EQ(row.MessageValueText->GetText(), "Yes, M is in stock");
    EXPECT_FALSE(row.NotStoredText->GetObject()->ActiveSelf());
}

TEST_F(ChatScreens, OwnMessagesAreBlueOnTheRightTheShopsGreenOnTheLeft) {
    struct Case {
        std::string from;
        bool own;
        engine::ChildAlignment alignment;
    };
    // The text "null" as a sender is treated like the shop: not own, green and on the left.
    for (const auto& c : {Case{"me", true, engine::ChildAlignment::UpperRight}, Case{"shop", false, engine::ChildAlignment::UpperLeft},
                          Case{"null", false, engine::ChildAlignment::UpperLeft}}) {
        SCOPED_TRACE(c.from);
        // The number of rows so far is added to the time, so the three ids end in 043, 044 and
        // 045. With one shared id the later messages would be taken for repeats and get no row.
        Chat().OnGetNewMessage(MessageFrom(c.from, "text", 1583482847219043 + static_cast<long long>(Chat().MessageItemList.size())));
        auto& row = *Chat().MessageItemList.back();
        EXPECT_EQ(row.IsOwn(), c.own);
        EXPECT_EQ(row.BackgroundImage->GetSprite(), c.own ? row.BlueChatBubble : row.GreenChatBubble);
        // If both sprites were the same, or both unset, the comparison above would pass for either
        // sender.
        EXPECT_NE(row.BlueChatBubble, row.GreenChatBubble);
        EXPECT_EQ(row.GetObject()->GetComponent<engine::VerticalLayoutGroup>()->GetChildAlignment(), c.alignment);
    }
}

TEST_F(ChatScreens, MessagesWhileTheChatIsHiddenCountInTheSideMenuUntilItIsOpened) {
    Show("Home Panel");
    // The two times differ by one microsecond, enough for two ids and so for a count of 2.
    Chat().OnGetNewMessage(MessageFrom("shop", "one", 1583482847000001));
    Chat().OnGetNewMessage(MessageFrom("shop", "two", 1583482847000002));
    EXPECT_EQ(ChatCounter(), "2");
    Show("Chat Panel");
    EXPECT_EQ(run.Top().CurrentStateText->GetText(), "CHAT");
    EXPECT_EQ(ChatCounter(), "0") << "the opened chat has been seen";
    Chat().OnGetNewMessage(MessageFrom("shop", "three", 1583482847000003));
    EXPECT_EQ(ChatCounter(), "0") << "a message in the open chat is read";
    Show("Home Panel");
    EXPECT_EQ(ChatCounter(), "0");
    Chat().OnGetNewMessage(MessageFrom("shop", "four", 1583482847000004));
    EXPECT_EQ(ChatCounter(), "1") << "hidden again, it counts from zero";
    // The panel's own count must agree with the text in the side menu.
    EXPECT_EQ(Chat().NotificationCount(), 1);
}

TEST_F(ChatScreens, OpeningTheChatTwiceShowsEachMessageOnceAndTheSameIdIsNotAddedTwice) {
    // The messages are put straight into the store, as if already loaded, so the rows come from
    // opening the panel and not from OnGetNewMessage.
    auto& list = FirebaseDatabaseManager::MessageDatabase().List;
    list = {MessageFrom("shop", "one", 1583482847000001), MessageFrom("me", "two", 1583482847000002)};
    Show("Chat Panel");
    Show("Home Panel");
    Show("Chat Panel");
    // Opening twice must give two rows, not four. The child count below also catches old row
    // objects left in the content after the list was rebuilt.
    ASSERT_EQ(Chat().MessageItemList.size(), 2u);
    EXPECT_EQ(Chat().MessageItemContent->ChildCount(), 2u);
    // A message that waited for a sign-in whose load brought it as well.
    Chat().OnGetNewMessage(MessageFrom("shop", "one", 1583482847000001));
    // The id made from ...001 is already stored, so neither the store nor the rows grow.
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(Chat().MessageItemList.size(), 2u);
}

TEST_F(ChatScreens, TheOpenChatScrollsToTheNewestRow) {
    auto& list = FirebaseDatabaseManager::MessageDatabase().List;
    // Times rise by one microsecond per message, so message 29 is the newest; senders alternate,
    // starting with the shop.
    for (int i = 0; i < 30; ++i) list.push_back(MessageFrom(i % 2 ? "me" : "shop", "message " + std::to_string(i), 1583482847000000 + i));
    Show("Chat Panel");
    auto* scroll = Chat().ScrollRect.Get();
    // The position says something only when the rows are taller than the view, hence the stop here
    // if they fit.
    ASSERT_GT(scroll->ScrollRange().y, 0) << "thirty rows do not fit";
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
    // Position 1 is the top and 0 the bottom. Scrolling to the top first makes the final 0 proof
    // that the new message moved the view.
    scroll->SetVerticalNormalizedPosition(1);
    run.App().Frames(2);
    Chat().OnGetNewMessage(MessageFrom("shop", "newest", 1583482848000000));
    run.App().Frames(3);
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
}

TEST_F(ChatScreens, AnEmptyInputSendsNothingAndARefusedSendKeepsTheText) {
    Show("Chat Panel");
    auto* input = Chat().MessageInputField.Get();
    // The input is still empty, so this call must leave Posts empty.
    Chat().SendNewMessage();
    run.App().Frames(2);
    EXPECT_TRUE(push.Posts.empty());

    push.Reply = ScriptedPush::Refused("NotRegistered");
    // Holding the reply keeps the send open long enough to look at the sending state; it has to be
    // set before the button is pressed.
    push.HoldReplies = true;
    input->SetText("Is the linen shirt in M?");
    run.Find("ChatPanel/Content/InputBar/SendButton").GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(Chat().IsSending());
    EXPECT_FALSE(Chat().SendButton->Interactable()) << "no second send of the same text while the first is out";
    // This call goes past the disabled button, so the panel itself must refuse a second send. The
    // single post counted below shows that it did.
    Chat().SendNewMessage();
    push.ReleaseReplies();
    run.App().Frames(3);
    ASSERT_EQ(push.Posts.size(), 1u);
    EXPECT_FALSE(Chat().IsSending());
    EXPECT_EQ(input->GetText(), "Is the linen shirt in M?");
    EXPECT_TRUE(Chat().SendStatusText->GetObject()->ActiveSelf());
    EXPECT_NE(Chat().SendStatusText->GetText().find("Not sent: NotRegistered"), std::string::npos);
    // A refused message gets no row; its text stays in the input for another try.
    EXPECT_TRUE(Chat().MessageItemList.empty());
    EXPECT_TRUE(Chat().SendButton->Interactable());
}

TEST_F(ChatScreens, TheFocusedInputLiftsTheContentAboveTheKeyboardAndLeavingItPutsItBack) {
    Show("Chat Panel");
    auto& parent = Chat().Parent->Rect();
    // Offset and height are read before the input gets the focus, because the expected shift is
    // worked out from the untouched layout: a share of the height plus a fixed margin.
    const auto original = parent.OffsetMax();
    const float height = parent.LaidOutRect().height;
    ASSERT_GT(height, 0);
    auto& events = engine::EventSystem::Of(run.App().Scene());
    events.SetFocus(Chat().MessageInputField.Get());
    run.App().Frames(2);
    EXPECT_FLOAT_EQ(parent.OffsetMax().y, original.y - (ChatPanel::kDesktopKeyboardRatio * height + ChatPanel::kKeyboardMargin));
    EXPECT_TRUE(events.Keyboard().HideInput());
    events.ClearFocus();
    run.App().Frames(2);
    // The whole offset must be back at its value from before the focus, not just its y.
    EXPECT_EQ(parent.OffsetMax(), original);
}

TEST_F(ChatScreens, TheContactScreenShowsItsTitleAndTheConfiguredDetails) {
    Show("Contact Panel");
    EXPECT_EQ(run.Top().CurrentStateText->GetText(), "CONTACT");
    EXPECT_TRUE(run.App().Gui().GetPanel<ContactPanel>()->IsVisible());
    // The label from the settings names the line's object, and the configured value is its text.
    EXPECT_EQ(run.Find("ContactPanel/Content/Card/WhatsApp/Value").GetComponent<engine::Text>()->GetText(), "+62 812 0000 1234");
    EXPECT_EQ(run.Find("ContactPanel/Content/Card/E-mail/Value").GetComponent<engine::Text>()->GetText(), "hello@shop.example");
    EXPECT_EQ(run.Find("ContactPanel/Content/Card/GreetingText").GetComponent<engine::Text>()->GetText(), "Write to us any time.");
    // The card, fitted to its lines, lies in the content area below the top bar.
    run.App().Frames(2);
    const auto content = run.Find("ContactPanel/Content").Rect().LaidOutRect();
    const auto card = run.Find("ContactPanel/Content/Card").Rect().LaidOutRect();
    // A card of no height would meet the two bounds below without showing anything.
    EXPECT_GT(card.height, 0);
    EXPECT_GE(card.y, content.y);
    EXPECT_LE(card.y + card.height, content.y + content.height);
}
