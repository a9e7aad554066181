#pragma once
#include <memory>
#include <string>

#include "platform/toolkit/ToolkitTypes.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform::toolkit {

void removeAllSubviews(ui::View& view);
// Puts `item` where the toolbar's item with `tag` is; false when none has it.
bool replaceItemWithTag(ui::Toolbar& toolbar, int tag, const ui::BarButtonItemRef& item);
// What to tell a person about an error: its own description, else a plain
// sentence (also for no error at all).
std::string userTextForError(const ErrorRef& error);
std::string userTextForError(const Error& error);

}  // namespace platform::toolkit
