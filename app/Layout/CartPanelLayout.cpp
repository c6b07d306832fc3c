// The cart screen between the two bars: a header with the three steps'
// markers and one scrolling page per step (cart, address and courier,
// payment). The payment and courier options, the bank accounts and the
// store link come from the settings' "CartPanel" section:
//   "PaymentOptions": [{"Text": "BCA", "Badge": "#005BAC"}, ...]   (a "bank" badge)
//   "CarrierOptions": [{"Text": "JNE", "Badge": "#D32F2F"}, ...]  (a "truck" badge;
//       "Icon" names another icon, "Picture" a picture of the sprite list; position 4:
//       the courier without shipping cost, position 5: pick-up at the shop)
//   "FirstBankAccount" / "OtherBankAccount": {"Number": "...", "Name": "..."}
//   "StoreLink": "https://..."

#include "app/Items/CheckoutTabs.h"
#include "app/Layout/CatalogueIcons.h"
#include "app/Layout/CheckoutOptions.h"
#include "app/Layout/LayoutKit.h"
#include "app/Layout/Layouts.h"
#include "app/Layout/PanelSettings.h"
#include "app/Panels/CartPanel.h"
#include "engine/layout/AspectRatioFitter.h"
#include "engine/layout/LayoutGroup.h"
#include "engine/widgets/Builders.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/Toggle.h"

namespace {

constexpr float kRowHeight = 44;

// A page of one step: its rows one under another.
engine::Object* Page(engine::Object& parent, const std::string& name) {
    auto* page = parent.CreateChild(name);
    // The rows are stretched across the page but not down it, so each keeps the height its layout
    // element asks for.
    auto* group = engine::ui::VerticalGroup(*page, 10, {16, 16, 16, 16});
    group->SetChildControlSize(true, true);
    group->SetChildForceExpand(true, false);
    return page;
}

// Makes an empty row for the caller to fill. Its height goes through a layout element because the
// page's group controls the size of its children.
engine::Object* Row(engine::Object& page, const std::string& name, float height = kRowHeight) {
    auto* row = page.CreateChild(name);
    engine::ui::Element(*row, -1, height, 1);
    return row;
}

// A caption on the left, a value on the right; returns the value.
engine::Text* Figure(engine::Object& page, const std::string& name, const std::string& caption, const std::string& valueName,
                     const std::string& value) {
    // The caption's box ends at 50 percent of the width and the value's begins at 40. The shared
    // strip gives a long value more room, as the two are aligned to opposite sides.
    auto* row = Row(page, name, 30);
    kit::Label(*kit::Box(*row, "Caption", {0, 0}, {0.5f, 1}), "Text", caption, 15, "MutedText", engine::HorizontalAlign::Left);
    return kit::Label(*kit::Box(*row, "Value", {0.4f, 0}, {1, 1}), valueName, value, 15, "Text", engine::HorizontalAlign::Right, true);
}

engine::Dropdown* Choice(engine::Object& parent, const std::string& name) {
    auto* dropdown = engine::ui::Dropdown(parent, name);
    engine::ui::Element(*dropdown->GetObject(), -1, kRowHeight, 1);
    kit::StyleDropdownList(*dropdown);
    if (auto* background = dropdown->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(Theme::Current().Color("Surface"));
        background->SetCornerRadius(Theme::Current().Size("ButtonRadius", 10));
    }
    // A single "-" is added and selected, so the closed control has something to show before other
    // options are put in.
    dropdown->AddOption("-");
    dropdown->SetValueWithoutNotify(0);
    dropdown->RefreshShownValue();
    return dropdown;
}

// A drop-down of options with pictures whose caption picture is the large
// one beside it (the drop-down's own small one is not shown).
engine::Dropdown* PictureChoice(engine::Object& page, const std::string& rowName, const std::string& imageName,
                                const std::string& dropdownName, const std::vector<engine::DropdownOption>& options,
                                engine::Ref<engine::Image>& image) {
    auto* row = Row(page, rowName);
    auto* frame = kit::Box(*row, "Picture", {0, 0}, {0, 1}, {0, 2}, {96, -2});
    // Starts with the first option's picture, in line with the value 0 selected below; an empty
    // list starts with no picture.
    auto* picture = engine::ui::Image(*frame, imageName, options.empty() ? nullptr : options.front().Image);
    engine::ui::Aspect(*picture->GetObject(), engine::AspectRatioFitter::AspectMode::FitInParent, 2.4f);
    // Handed back through the parameter, since the return value is the drop-down; the caller
    // stores both in the panel.
    image = picture;
    auto* dropdown = engine::ui::Dropdown(*row, dropdownName, options);
    // The picture's frame is 96 wide, so a left inset of 108 leaves 12 between it and the
    // drop-down.
    engine::ui::Place(*dropdown->GetObject()).Stretch(108, 0, 0, 0);
    kit::StyleDropdownList(*dropdown);
    // The small picture has to be hidden before the large one takes its place as the caption
    // picture; asked for afterwards, CaptionImage would give the large one and that would be
    // hidden instead.
    if (auto* small = dropdown->CaptionImage()) small->GetObject()->SetActive(false);
    dropdown->SetCaptionImage(picture);
    if (auto* background = dropdown->GetObject()->GetComponent<engine::Image>()) {
        background->SetColor(Theme::Current().Color("Surface"));
        background->SetCornerRadius(Theme::Current().Size("ButtonRadius", 10));
    }
    // Comes after the change of caption picture, so that the refresh works on the large one.
    dropdown->SetValueWithoutNotify(0);
    dropdown->RefreshShownValue();
    return dropdown;
}

engine::Button* StepButton(engine::Object& parent, const std::string& name, const std::string& label, bool main) {
    return kit::TextButton(parent, name, label, main ? "Primary" : "Surface", main ? "OnPrimary" : "Primary");
}

// Back and next (or order) side by side.
std::pair<engine::Button*, engine::Button*> StepButtons(engine::Object& page, const std::string& nextName, const std::string& nextLabel,
                                                        bool withBack) {
    // The first of the returned pair is null when withBack is false; the second is always a
    // button.
    auto* row = Row(page, "StepButtons", 48);
    engine::Button* back = nullptr;
    if (withBack) {
        back = StepButton(*row, "BackButton", "Kembali", false);
        back->GetObject()->Rect().SetAnchors({0, 0}, {0.5f, 1});
        back->GetObject()->Rect().SetOffsets({0, 0}, {-6, 0});
    }
    auto* next = StepButton(*row, nextName, nextLabel, true);
    // With a back button each takes half of the row and gives up 6 at the middle, a gap of 12.
    // Without one the next button starts at 0 and fills the row.
    next->GetObject()->Rect().SetAnchors({withBack ? 0.5f : 0.0f, 0}, {1, 1});
    next->GetObject()->Rect().SetOffsets({withBack ? 6.0f : 0.0f, 0}, {0, 0});
    return {back, next};
}

// Builds a step's two halves and links them: the marker goes into the header, while the Tab
// component goes onto the page. TabBase shows and hides its own object, so the page comes and goes
// while the marker stays in view. Tab has to derive from TabBase, whose fields are filled here.
template <class Tab>
Tab* Marker(engine::Object& header, engine::Object& page, const std::string& label, int index) {
    // The header is split into thirds, so index runs from 0 to 2: index 1 covers one third to two
    // thirds of the width, less 6 on each side. A fourth step would need another divisor.
    auto* box = kit::Box(header, label, {index / 3.0f, 0}, {(index + 1) / 3.0f, 1}, {6, 6}, {-6, -6});
    auto* marker = kit::Fill(*box, "Line", 8);
    // The current step: a ring round its marker, in the primary colour.
    auto* current = kit::Box(*box, "Current", {0, 0}, {1, 1}, {-3, -3}, {3, 3});
    // The ring is made of four bars just inside a box that reaches 3 beyond the marker. At a
    // thickness of 2 they leave 1 free between ring and marker, and each stops 4 short of the
    // corners.
    const float ring = 2;
    const struct {
        const char* name;
        engine::Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
    } sides[] = {
        {"Top", {0, 0}, {1, 0}, {4, 0}, {-4, ring}},
        {"Bottom", {0, 1}, {1, 1}, {4, -ring}, {-4, 0}},
        {"Left", {0, 0}, {0, 1}, {0, 4}, {ring, -4}},
        {"Right", {1, 0}, {1, 1}, {-ring, 4}, {0, -4}},
    };
    for (const auto& side : sides) {
        auto* line = kit::Box(*current, side.name, side.anchorMin, side.anchorMax, side.offsetMin, side.offsetMax);
        // The bars are decoration only and must not catch pointer hits.
        kit::Fill(*line, "Primary")->RaycastTarget = false;
    }
    // Hidden from the start; the tab's Activate shows it through TabCurrent.
    current->SetActive(false);
    auto* text = kit::Label(*box, "Text", label, 14, "Text", engine::HorizontalAlign::Center, true);
    auto* tab = page.AddComponent<Tab>();
    tab->TabImage = marker;
    tab->TabCurrent = current;
    tab->TabLabel = text;
    // Replaces the tab's built-in label colours with the theme's. SetColor picks between the two
    // by the brightness of the marker's new colour.
    tab->LabelOnLight = Theme::Current().Color("Text");
    tab->LabelOnDark = Theme::Current().Color("OnPrimary");
    return tab;
}

// Ties a click to a CartPanel method that takes no arguments. The listener holds a reference and
// not a pointer, so a click after the panel is gone does nothing. A null button, as StepButtons
// returns for a missing back button, is skipped.
template <class Action>
void Bind(engine::Button* button, engine::Ref<CartPanel> panel, Action action) {
    if (!button) return;
    button->OnClick.AddListener([panel, action] {
        if (auto* p = panel.Get()) (p->*action)();
    });
}

// A missing key, or a value that is not an object, gives a default account, and a missing number
// or name becomes an empty text, so an incomplete section still builds the screen.
BankAccount AccountFrom(const PanelSettings::Json& section, const char* key) {
    auto it = section.find(key);
    if (it == section.end() || !it->is_object()) return {};
    return {PanelSettings::Text(*it, "Number", ""), PanelSettings::Text(*it, "Name", "")};
}

} // namespace

// Builds from the outside in: the panel component and its settings, the column with header and
// scroll view, then the three pages in step order. Along the way the widgets are stored in the
// panel's fields and their events tied to its methods. The steps are put into TabPanel last, when
// all three tabs exist.
engine::Object* BuildCartPanel(engine::Object& parent) {
    const auto& theme = Theme::Current();
    const auto& settings = PanelSettings::Section("CartPanel");
    auto* root = kit::Stretch(parent, "CartPanel");
    kit::Fill(*root, "Background");
    auto* panel = root->AddComponent<CartPanel>();
    engine::Ref<CartPanel> self(panel);
    // Has to be read before the payment page is built, because that page's info line takes its
    // first text from this account.
    panel->FirstBankAccount = AccountFrom(settings, "FirstBankAccount");
    panel->OtherBankAccount = AccountFrom(settings, "OtherBankAccount");
    panel->StoreLink = PanelSettings::Text(settings, "StoreLink", "");

    // The insets keep the content clear of the two bars: 56 at the top and 64 at the bottom unless
    // the theme has other sizes.
    auto* content = kit::Box(*root, "Content", {0, 0}, {1, 1}, {0, theme.Size("TopBarHeight", 56)}, {0, -theme.Size("BottomBarHeight", 64)});
    // A readable column on a wide window.
    engine::ui::MaxWidth(*content, theme.Size("PageMaxWidth", 760));
    auto* header = kit::Box(*content, "Steps", {0, 0}, {1, 0}, {10, 0}, {-10, 44});
    auto* scroll = engine::ui::ScrollView(*content, "CartScroll");
    // Leaves the top 44 free, the height of the header above, so the markers stay in place while
    // the pages scroll.
    engine::ui::Place(*scroll->GetObject()).Stretch(0, 44, 0, 0);
    panel->ScrollView = scroll;
    engine::Object& pages = *scroll->Content();
    // The three pages share this one scroll content; they are stretched across it but not down it.
    if (auto* group = pages.GetComponent<engine::VerticalLayoutGroup>()) group->SetChildForceExpand(true, false);

    // --- the cart ---
    auto* cartPage = Page(pages, "CartTab");
    auto* cartTab = Marker<CartTab>(*header, *cartPage, "Keranjang", 0);
    // Holds the article rows in a group of its own, so that rows added later stay above the weight
    // and the total. None is created here.
    auto* rows = cartPage->CreateChild("ContentParent");
    auto* rowGroup = engine::ui::VerticalGroup(*rows, 8);
    rowGroup->SetChildControlSize(true, true);
    rowGroup->SetChildForceExpand(true, false);
    panel->ContentParent = rows;
    panel->WeightValueText = Figure(*cartPage, "Weight", "Berat", "WeightValueText", "0 x 0.5Kg = 0kg");
    panel->ItemTotalPriceText = Figure(*cartPage, "ItemTotal", "Total barang", "ItemTotalPriceText", "Rp0");
    // The first step has nothing to go back to, so its button takes the whole row.
    auto cartButtons = StepButtons(*cartPage, "NextButton", "Lanjut", false);
    // The tab gets the button as well as the panel's click handler, so the step itself can reach
    // it.
    cartTab->NextButton = cartButtons.second;
    Bind(cartButtons.second, self, &CartPanel::NextTab);

    // --- the address and the courier ---
    auto* addressPage = Page(pages, "AddressTab");
    auto* addressTab = Marker<AddressTab>(*header, *addressPage, "Alamat", 1);
    auto* useProfile = engine::ui::Toggle(*addressPage, "UseProfileAddress", "Kirim ke alamat profil", true);
    engine::ui::Element(*useProfile->GetObject(), -1, 36, 1);
    panel->UseProfileAddress = useProfile;
    // Added after the toggle got its starting value, so OnAddressChanged does not run for that
    // value.
    useProfile->OnValueChanged.AddListener([self](bool on) {
        if (auto* p = self.Get()) p->OnAddressChanged(on);
    });
    auto* manual = addressPage->CreateChild("ManualAddress");
    auto* manualGroup = engine::ui::VerticalGroup(*manual, 10);
    manualGroup->SetChildControlSize(true, true);
    manualGroup->SetChildForceExpand(true, false);
    auto* address = engine::ui::Input(*manual, "AddressInputField", "Alamat (jalan, nomor rumah)");
    engine::ui::Element(*address->GetObject(), -1, kRowHeight, 1);
    panel->AddressInputField = address;
    panel->ProvinceDropdown = Choice(*manual, "ProvinceDropdown");
    panel->CityDropdown = Choice(*manual, "CityDropdown");
    panel->SubdistrictDropdown = Choice(*manual, "SubdistrictDropdown");
    panel->ManualAddressGroup = manual;
    // Matches the toggle, which starts switched on: the profile's address is used and the manual
    // fields are not needed. It is done by hand because no change event has run yet.
    manual->SetActive(false);

    engine::Ref<engine::Image> carrierImage;
    auto* carrier = PictureChoice(*addressPage, "Carrier", "CarrierMethodImage", "CarrierMethodDropdown",
                                  CheckoutOptions(settings, "CarrierOptions", "truck"), carrierImage);
    panel->CarrierMethodDropdown = carrier;
    panel->CarrierMethodImage = carrierImage;
    // PictureChoice has already selected the first option by now, so this listener hears later
    // changes only.
    carrier->OnValueChanged.AddListener([self](int index) {
        if (auto* p = self.Get()) p->OnCarrierMethodChanged(index);
    });
    auto* service = Choice(*addressPage, "CarrierServiceDropDown");
    panel->CarrierServiceDropDown = service;
    // A change of service goes to the address tab and not to the panel, so its listener needs a
    // reference of its own.
    engine::Ref<AddressTab> addressRef(addressTab);
    service->OnValueChanged.AddListener([addressRef](int index) {
        if (auto* tab = addressRef.Get()) tab->OnServiceChanged(index);
    });
    auto* description = Row(*addressPage, "ServiceDescription", 26);
    panel->CarrierServiceDescriptionValueText =
        kit::Label(*description, "CarrierServiceDescriptionValueText", "", 14, "MutedText", engine::HorizontalAlign::Left);
    panel->CarrierCostValueText = Figure(*addressPage, "Cost", "Ongkos kirim", "CarrierCostValueText", "Rp0");
    panel->CarrierETAValueText = Figure(*addressPage, "Estimate", "Perkiraan tiba", "CarrierETAValueText", "-");
    auto addressButtons = StepButtons(*addressPage, "NextButton", "Lanjut", true);
    addressTab->NextButton = addressButtons.second;
    Bind(addressButtons.first, self, &CartPanel::PreviousTab);
    Bind(addressButtons.second, self, &CartPanel::NextTab);
    // The panel keeps these two steps under their own types, beside the TabBase references in the
    // list below, which reach only the common part.
    panel->AddressStep = addressTab;
    panel->CartStep = cartTab;

    // --- the payment ---
    auto* paymentPage = Page(pages, "PaymentTab");
    auto* paymentTab = Marker<PaymentTab>(*header, *paymentPage, "Bayar", 2);
    engine::Ref<engine::Image> paymentImage;
    auto* payment = PictureChoice(*paymentPage, "Payment", "PaymentMethodImage", "PaymentMethodDropdown",
                                  CheckoutOptions(settings, "PaymentOptions", "bank"), paymentImage);
    panel->PaymentMethodDropdown = payment;
    panel->PaymentMethodImage = paymentImage;
    payment->OnValueChanged.AddListener([self](int index) {
        if (auto* p = self.Get()) p->OnPaymentMethodChanged(index);
    });
    auto* info = Row(*paymentPage, "PaymentInfo", 48);
    // Shows the first bank account at once: the first payment option was selected without notice,
    // so OnPaymentMethodChanged has not run to fill the line.
    panel->PaymentMethodInfoText = kit::Label(*info, "PaymentMethodInfoText", panel->FirstBankAccount.Text(), 15, "Text",
                                              engine::HorizontalAlign::Left);
    panel->TotalPriceValueText = Figure(*paymentPage, "Total", "Total bayar", "TotalPriceValueText", "Rp0");
    auto paymentButtons = StepButtons(*paymentPage, "OrderButton", "Order", true);
    panel->OrderButton = paymentButtons.second;
    // Starts disabled, so a click cannot reach AddToOrder until the button is made interactable.
    paymentButtons.second->SetInteractable(false);
    Bind(paymentButtons.first, self, &CartPanel::PreviousTab);
    Bind(paymentButtons.second, self, &CartPanel::AddToOrder);

    panel->TabPanel.DefaultColor = theme.Color("Line");
    panel->TabPanel.DoneColor = theme.Color("Primary");
    // The order here is the order Next and Previous walk in, and it has to agree with the marker
    // indexes 0, 1 and 2 given above.
    panel->TabPanel.TabList = {engine::Ref<TabBase>(cartTab), engine::Ref<TabBase>(addressTab), engine::Ref<TabBase>(paymentTab)};
    // Comes after the colours and the list are set, so that the walk starts from the finished set
    // of steps.
    panel->TabPanel.Reset();
    return root;
}
