/*
 * Small helpers for views and for wording errors; the pointer overload of userTextForError hands a
 * non-null error to the other one, and both fall back to the same localized sentence.
 */
#include "platform/toolkit/Utilities.h"

#include "platform/toolkit/Localization.h"

namespace platform::toolkit {

void removeAllSubviews(ui::View& view) {
    // A copy: removing changes the list.
    auto subviews = view.subviews();
    for (auto& v : subviews) v->removeFromSuperview();
}

bool replaceItemWithTag(ui::Toolbar& toolbar, int tag, const ui::BarButtonItemRef& item) {
    return toolbar.replaceItemWithTag(tag, item);
}

std::string userTextForError(const Error& error) {
    // An empty description counts as none.
    if (!error.description.empty()) return error.description;
    return localizedString("Sorry, there was an error.");
}

std::string userTextForError(const ErrorRef& error) {
    if (!error) return localizedString("Sorry, there was an error.");
    return userTextForError(*error);
}

}  // namespace platform::toolkit
