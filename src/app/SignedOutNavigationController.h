#pragma once

#include <string>

#include "app/BasisNavigationController.h"

// The root while nobody is signed in: the welcome pages, sign-in, registration and the password
// reset pushed on it. These screens stay upright: held sideways, the welcome pages lose their
// buttons below the edge and the forms leave the keyboard room for one field only.
class SignedOutNavigationController : public BasisNavigationController {
  protected:
    using BasisNavigationController::BasisNavigationController;

  public:
    std::string className() const override { return "SignedOutNavigationController"; }

    ui::InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return ui::kOrientationMaskPortrait;
    }
};
