// A size row of the item detail screen: the size, the pieces still to be
// had and the entry for the pieces wanted, in three columns.

#include "app/Items/SizeQuantityItem.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "engine/layout/LayoutElement.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/InputField.h"

engine::Object* BuildSizeQuantityItem(engine::Object& parent) {
    auto* root = parent.CreateChild("SizeQuantityItem");
    engine::ui::Element(*root, -1, 44);
    auto* row = root->AddComponent<SizeQuantityItem>();
    row->SizeValueText = kit::Label(*kit::Box(*root, "Size", {0, 0}, {0.3f, 1}), "SizeValueText", "", 15, "Text", engine::HorizontalAlign::Left, true);
    row->QuantityValueText =
        kit::Label(*kit::Box(*root, "Quantity", {0.3f, 0}, {0.62f, 1}), "QuantityValueText", "", 15, "MutedText", engine::HorizontalAlign::Left);
    auto* field = engine::ui::Input(*root, "TotalOrderInputField", "0", engine::ContentType::IntegerNumber);
    field->GetObject()->Rect().SetAnchorMin({0.62f, 0});
    field->GetObject()->Rect().SetAnchorMax({1, 1});
    field->GetObject()->Rect().SetOffsetMin({0, 4});
    field->GetObject()->Rect().SetOffsetMax({0, -4});
    field->SetCharacterLimit(6);
    row->TotalOrderInputField = field;
    row->Bind();
    return root;
}
