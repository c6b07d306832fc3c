// The order list between the two bars: a title and the rows, one under the
// other, in a vertical scroll view.

#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Panels/OrderPanel.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/ScrollRect.h"

// Builds the screen's fixed parts only; the scroll view's content object goes to the OrderPanel
// component as the parent for the rows.
engine::Object* BuildOrderPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const float spacing = theme.Size("Spacing", 12);
    auto* root = kit::Stretch(parent, "OrderPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<OrderPanel>();
    // The top and bottom offsets keep the content clear of the bars: with the default sizes a
    // window 800 high leaves 800 - 56 - 64 = 680.
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    // A readable column on a wide window.
    engine::ui::MaxWidth(*content, theme.Size("PageMaxWidth", 760));
    auto* title = kit::Box(*content, "Title", {0, 0}, {1, 0}, {16, 0}, {-16, 48});
    kit::Label(*title, "TitleText", "Pesanan Saya", 20, "Text", engine::HorizontalAlign::Left, true);

    auto* scroll = engine::ui::ScrollView(*content, "OrderScroll", engine::ui::ScrollAxis::Vertical, spacing);
    // Starts the list 48 down, exactly where the title's box ends.
    engine::ui::Place(*scroll->GetObject()).Stretch(0, 48, 0, 0);
    auto* rows = scroll->Content();
    rows->SetName("OrderContentParent");
    if (auto* group = rows->GetComponent<engine::VerticalLayoutGroup>()) {
        group->SetPadding({spacing, spacing, 0, spacing});
        // Rows are widened to the column but not stretched in height, so a short list doesn't
        // spread over the screen.
        group->SetChildForceExpand(true, false);
    }
    panel->OrderContentParent = rows;

    auto* note = kit::Box(*content, "EmptyListNote", {0, 0}, {1, 0}, {24, 72}, {-24, 160});
    kit::Label(*note, "EmptyListText", "Belum ada pesanan.\nPesanan yang anda buat dari keranjang tampil di sini.", 15, "MutedText",
               engine::HorizontalAlign::Center);
    // Starts hidden, because the note lies over the list's area, 24 below the title, and would
    // cover rows; the panel keeps the object to switch it.
    note->SetActive(false);
    panel->EmptyListNote = note;
    return root;
}
