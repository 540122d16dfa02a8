#pragma once

// The controller-aware control: every editing control of the program translates its keys through
// a TVanController (the keyboard layer) and needs one by the time its window is created.

#include "editor/window_host.h"

#include <functional>

namespace vantel {

class TVanController;

class TVanBase {
public:
    TVanBase() = default;
    virtual ~TVanBase() = default;
    TVanBase(const TVanBase&) = delete;
    TVanBase& operator=(const TVanBase&) = delete;

    TVanController* Controller() const { return FController; }
    void SetController(TVanController* Value) { FController = Value; }

    // Where a control without an explicit controller finds one: the host (the form the control
    // sits on) answers with the first controller it owns, or nullptr.
    std::function<TVanController*()> ControllerLookup;

    // The controller the control works with: its own, else the one the lookup finds (which the
    // control then keeps). Raises ENoControllerAssigned when there is none.
    TVanController& RequireController();

    // A controller was removed from the form: a control that used it has none any more.
    void ControllerRemoved(TVanController* Removed);

    // The window the control lives in; nullptr while it has none.
    TWindowHost* Host() const { return FHost; }
    void SetHost(TWindowHost* Value) { FHost = Value; }
    bool HandleAllocated() const { return FHost != nullptr && FHost->Exists(); }

    // Called once the platform has created the window (and again after it re-created it).
    // A control without a controller cannot have a window: this raises ENoControllerAssigned.
    virtual void CreateWnd();

private:
    TVanController* FController = nullptr;
    TWindowHost* FHost = nullptr;
};

} // namespace vantel
