#include "video/SkillRecommendViewController.h"

void SkillRecommendViewController::viewDidLoad() {
    AddTitleViewController::viewDidLoad();
    setAnalyticsKeyWordsText("技术流-推荐");
    navTitleView()->setHiddenTitle(true);
    navTitleView()->setBtnTitle("订阅");
    navTitleView()->recommendBtn()->setSelected(true);
    setBefornBtn(navTitleView()->recommendBtn());
    setVcType(VcTypeSkill);
}
