#include "center/OtherUserCenterViewController.h"

void OtherUserCenterViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("别人的个人中心");
}
