#pragma once
// One size row of the item detail screen: the size, the pieces still to be
// had ("Kosong" at 0 or below, the entry then locked) and an entry for the
// pieces wanted. Every change of the entry is checked: more than is to be
// had becomes what is to be had, less than 0 becomes 0, and the row then
// tells its listeners.

#include <string>
#include <string_view>

#include "app/Records/ShopItemData.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/ListenerList.h"

namespace engine {
class InputField;
class Text;
} // namespace engine

class SizeQuantityItem : public engine::Behaviour {
public:
    // Raised after each check of the entry.
    engine::ListenerList<> OnValueChanged;
    engine::Ref<engine::InputField> TotalOrderInputField;
    engine::Ref<engine::Text> SizeValueText;
    engine::Ref<engine::Text> QuantityValueText;

    // Binds the entry's check; the template calls it once the fields are set.
    void Bind();
    // Shows the size with what is to be had, locks the entry when nothing
    // is, and resets the entry to "0".
    void SetData(const SizeQuantity& data);
    const SizeQuantity& Data() const { return _data; }
    // The check of the entry text (run on every change, typed or set).
    void InputValidate(const std::string& input);
    // The pieces the entry holds; 0 for an empty entry or a lone "-".
    int Pieces() const;

    // The whole number a text holds: empty and a lone "-" read as 0 and are
    // left as they are; a number beyond the range of int reads as the
    // nearest end of the range; anything else is no number.
    struct Reading {
        int Value = 0;
        bool IsNumber = true;
        bool Blank = false;
    };
    static Reading Read(std::string_view text);

private:
    SizeQuantity _data;
};
