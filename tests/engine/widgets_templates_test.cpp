/*
 * Tests the template registry, which finds factories by name, and Instantiate, which runs a
 * factory while holding back the creation hooks. RowItem records what its hook could see, so the
 * tests can tell a delayed hook from an immediate one. Failing and empty factories are covered
 * too.
 */
#include "widgets_fixture.h"

#include "engine/widgets/Builders.h"
#include "engine/widgets/Templates.h"

using namespace widgets_test;

namespace {

// Reads in its creation hook a field that the template sets after adding it.
struct RowItem : Behaviour {
    engine::Text* TitleText = nullptr;
    std::string SeenInAwake;
    void Awake() override { SeenInAwake = TitleText ? TitleText->GetText() : "no field"; }
};

// The component is added before its field is set, so the hook sees the title only if it is delayed
// until the factory has returned.
Object* BuildRow(Object& parent) {
    Object* root = ui::Panel(parent, "ShopItem");
    auto* item = root->AddComponent<RowItem>();
    item->TitleText = ui::Text(*root, "TitleText", "Kemeja");
    return root;
}

} // namespace

TEST(Templates, LookUpByExactNameOrFirstNameContainingTheText) {
    TemplateRegistry registry;
    registry.Register("Order Detail Item", BuildRow);
    registry.Register("Order Item", BuildRow);
    registry.Register("Shop Item", BuildRow);
    EXPECT_EQ(registry.Find("Order Item")->Name, "Order Item");
    // Two names contain "Order"; the one registered first wins, even though "Order Item" is
    // shorter.
    EXPECT_EQ(registry.FindContaining("Order")->Name, "Order Detail Item");
    EXPECT_EQ(registry.FindContaining("Item")->Name, "Order Detail Item");
    EXPECT_EQ(registry.Find("Order"), nullptr);
    EXPECT_EQ(registry.FindContaining("Cart"), nullptr);
    registry.Register("Order Item", nullptr);
    EXPECT_EQ(registry.All().size(), 3u) << "registering a name again replaces it in place";
    EXPECT_EQ(registry.All()[1].Name, "Order Item");
}

TEST_F(UiTest, InstantiateRunsCreationHooksAfterTheFieldsAreWired) {
    Object* row = Instantiate(BuildRow, scene.Root());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetComponent<RowItem>()->SeenInAwake, "Kemeja");

    // Outside a template the hook runs at once, before the field is set.
    auto* loose = scene.Root().CreateChild("Loose")->AddComponent<RowItem>();
    EXPECT_EQ(loose->SeenInAwake, "no field");

    // A failing template does not leave the scene constructing.
    EXPECT_THROW(Instantiate([](Object&) -> Object* { throw std::runtime_error("broken template"); }, scene.Root()), std::runtime_error);
    // If the throw had left hooks held back, this one would not have run inside AddComponent, and
    // "no field" would be missing.
    auto* after = scene.Root().CreateChild("After")->AddComponent<RowItem>();
    EXPECT_EQ(after->SeenInAwake, "no field");
    // An empty factory yields null and a log line, not an exception.
    EXPECT_EQ(Instantiate(TemplateFactory{}, scene.Root()), nullptr);
    EXPECT_TRUE(LogHas(*log, "without a factory"));
}
