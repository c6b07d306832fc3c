// The host's question box: a title, a message and three answers.

#include "app/Layout/DialogCardLayout.h"
#include "app/Layout/Layouts.h"

engine::Object* BuildChoiceDialog(engine::Object& parent) { return BuildDialogCard(parent, "ChoiceDialog", 3); }
