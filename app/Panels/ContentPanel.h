#pragma once
// A content screen with configured tiles, shown between the two bars. The
// tiles (title, picture, what a tap does) come from the settings.

#include <memory>
#include <string>
#include <vector>

#include "app/Items/ContentItemData.h"
#include "app/Panels/BasePanel.h"

namespace engine {
struct NamedTemplate;
}

class ContentPanel : public BasePanel {
public:
    DUNMAREL_PANEL_CLASS(ContentPanel)

    engine::Ref<engine::Object> ContentParent;
    std::vector<std::shared_ptr<ContentItemData>> ContentItemDataList;
    std::string ContentItemTemplateName; // a name in the template list

    // Creates one tile per entry, in order, then hides.
    void Initialize() override;
    // Shows the screen of that name between the bars.
    void ShowPanel(const std::string& panelName);

private:
    const engine::NamedTemplate* _contentItemTemplate = nullptr;
};
