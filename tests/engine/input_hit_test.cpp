/*
 * Sends pointer input at a panel with two buttons and checks which object is hit, which control
 * takes the press and when a click counts. The fixture lays the scene out in its constructor,
 * because the positions used for input come from world rects. Each test then covers, masks,
 * disables or hides something and sends events again. The click counters add up within a test, so
 * a later expectation includes the clicks of the earlier steps.
 */
#include "widgets_fixture.h"

#include "engine/widgets/CanvasGroup.h"
#include "engine/widgets/RectMask.h"

using namespace widgets_test;

namespace {

class HitTesting : public UiTest {
protected:
    HitTesting() {
        panel = scene.Root().CreateChild("Panel");
        ok = ButtonBox(*panel, "OkButton", {20, 100, 160, 50}, &okClicks);
        cancel = ButtonBox(*panel, "CancelButton", {220, 100, 160, 50}, &cancelClicks);
        Box(*ok->GetObject(), "Text", {0, 0, 160, 50})->AddComponent<Text>("OK");
        layout::UpdateNow(scene);
    }
    Object* panel;
    Button* ok;
    Button* cancel;
    int okClicks = 0, cancelClicks = 0;
};

} // namespace

TEST_F(HitTesting, ClickReachesTheButtonThroughItsLabel) {
    EXPECT_EQ(events.HitTest(CenterOf(ok->GetObject())), ok->GetObject()) << "a text is no raycast target";
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(cancelClicks, 0);
    // OK spans x from 20 to 180 and Cancel from 220 to 380, so x 200 meets neither.
    ClickAt({200, 125}); // the gap between the buttons
    EXPECT_EQ(okClicks + cancelClicks, 1);
}

TEST_F(HitTesting, FullScreenOverlayBlocksEverythingBeneathUntilHidden) {
    Object* cover = scene.Root().CreateChild("BusyPanel");
    cover->AddComponent<Image>()->SetColor({0, 0, 0, 0.5f});
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 0);
    EXPECT_EQ(events.HitTest(CenterOf(ok->GetObject())), cover);
    bool reachable = true;
    EXPECT_EQ(events.PressTargetAt(CenterOf(ok->GetObject()), &reachable), nullptr);

    // An overlay that lets raycasts through blocks nothing.
    cover->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 1);

    cover->GetComponent<CanvasGroup>()->SetBlocksRaycasts(true);
    cover->SetActive(false);
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 2);
}

TEST_F(HitTesting, NonInteractableControlSwallowsThePressWithoutClicking) {
    ok->SetInteractable(false);
    bool interactable = true;
    // The disabled button is still returned as the target; only the flag tells that the press can
    // do nothing.
    EXPECT_EQ(events.PressTargetAt(CenterOf(ok->GetObject()), &interactable), ok->GetObject());
    EXPECT_FALSE(interactable);
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 0);

    // A disabled button lying over an enabled one does not pass the press down.
    Button* over = ButtonBox(*panel, "Over", {220, 100, 160, 50}, nullptr);
    over->SetInteractable(false);
    ClickAt(CenterOf(cancel->GetObject()));
    EXPECT_EQ(cancelClicks, 0);

    // A canvas group that forbids interaction disables every control below it.
    over->GetObject()->SetActive(false);
    panel->AddComponent<CanvasGroup>()->SetInteractable(false);
    EXPECT_FALSE(cancel->IsInteractable());
    ClickAt(CenterOf(cancel->GetObject()));
    EXPECT_EQ(cancelClicks, 0);
    panel->GetComponent<CanvasGroup>()->SetInteractable(true);
    ClickAt(CenterOf(cancel->GetObject()));
    EXPECT_EQ(cancelClicks, 1);
}

TEST_F(HitTesting, LaterSiblingsAndChildrenAreOnTopAndMasksClip) {
    Image* back = ImageBox(scene.Root(), "Back", {0, 300, 400, 200});
    Image* front = ImageBox(scene.Root(), "Front", {100, 300, 200, 200});
    Image* child = ImageBox(*back->GetObject(), "Child", {0, 0, 50, 50});
    layout::UpdateNow(scene);
    // Back spans x from 0 to 400 and Front from 100 to 300, so x 150 lies in both and the later
    // sibling wins, while x 350 further down lies in Back alone.
    EXPECT_EQ(events.HitTest({150, 350}), front->GetObject());
    EXPECT_EQ(events.HitTest({25, 325}), child->GetObject());
    EXPECT_EQ(events.HitTest({350, 350}), back->GetObject());

    // A child sticking out of a masking parent is hit only inside the mask.
    Object* viewport = Box(scene.Root(), "Viewport", {0, 600, 400, 100});
    viewport->AddComponent<RectMask>();
    // The row runs from y 680 to 740 and the viewport ends at 700, so 690 hits the row and 720 is
    // cut off.
    Image* row = ImageBox(*viewport, "Row", {0, 80, 400, 60});
    layout::UpdateNow(scene);
    EXPECT_EQ(events.HitTest({200, 690}), row->GetObject());
    EXPECT_EQ(events.HitTest({200, 720}), nullptr) << "clipped away below the viewport";
    auto clip = ClipRectOf(*row->GetObject());
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(*clip, (Rect{0, 600, 400, 100}));
}

TEST_F(HitTesting, PressThatTurnsIntoADragClicksNothing) {
    Vec2 start = CenterOf(ok->GetObject());
    events.PointerDown(start);
    Frames();
    EXPECT_EQ(ok->State(), SelectionState::Pressed);
    events.PointerMove({start.x + 3, start.y});
    events.PointerUp({start.x + 3, start.y});
    Frames();
    EXPECT_EQ(okClicks, 1) << "a small wobble is still a click";

    // Released over another control: no click anywhere.
    events.PointerDown(start);
    // No move is sent before this release, so its position alone must rule out the click.
    events.PointerUp(CenterOf(cancel->GetObject()));
    Frames();
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(cancelClicks, 0);
    EXPECT_EQ(ok->State(), SelectionState::Normal);
}

TEST_F(HitTesting, DestroyedOrHiddenObjectsAreNeverHit) {
    Object* cover = scene.Root().CreateChild("Cover");
    cover->AddComponent<Image>();
    Destroy(cover);
    ClickAt(CenterOf(ok->GetObject()));
    EXPECT_EQ(okClicks, 1);
    ok->GetObject()->SetActive(false);
    // This is the centre of the hidden OK button, 20 + 160 / 2 and 100 + 50 / 2.
    ClickAt({100, 125});
    EXPECT_EQ(okClicks, 1);
}
