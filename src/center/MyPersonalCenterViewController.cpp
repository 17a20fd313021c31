#include "center/MyPersonalCenterViewController.h"

void MyPersonalCenterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("我的个人中心");
}
