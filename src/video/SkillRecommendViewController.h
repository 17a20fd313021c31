#pragma once

#include "base/AddTitleViewController.h"

// The "技术流" tab's root: the recommended videos, with the title switch "推荐" / "订阅".
class SkillRecommendViewController : public AddTitleViewController {
  protected:
    SkillRecommendViewController() = default;

  public:
    std::string className() const override { return "SkillRecommendViewController"; }

    void viewDidLoad() override;
};
