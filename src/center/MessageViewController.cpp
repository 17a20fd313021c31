#include "center/MessageViewController.h"

void MessageViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("消息");
}
