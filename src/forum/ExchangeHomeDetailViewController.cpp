#include "forum/ExchangeHomeDetailViewController.h"

void ExchangeHomeDetailViewController::viewDidLoad() {
    BasisViewController::viewDidLoad();
    setAnalyticsKeyWordsText("机械圈-文章回答列表");
}
