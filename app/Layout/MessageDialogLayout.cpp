// The host's message box: a title, a message and one button.

#include "app/Layout/DialogCardLayout.h"
#include "app/Layout/Layouts.h"

engine::Object* BuildMessageDialog(engine::Object& parent) { return BuildDialogCard(parent, "MessageDialog", 1); }
