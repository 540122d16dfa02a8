/*
 * Settles a control's controller lazily and caches it; window creation goes through the same
 * check, so it throws when none is found.
 */
#include "editor/van_base.h"

#include "keyboard/controller.h"

namespace vantel {

TVanController& TVanBase::RequireController() {
    if (FController == nullptr && ControllerLookup)
        FController = ControllerLookup();
    if (FController == nullptr)
        throw ENoControllerAssigned();
    return *FController;
}

void TVanBase::ControllerRemoved(TVanController* Removed) {
    // With the pointer cleared, the next RequireController consults ControllerLookup again, if one
    // is set.
    if (Removed != nullptr && Removed == FController)
        FController = nullptr;
}

void TVanBase::CreateWnd() {
    RequireController();
}

} // namespace vantel
