// The user agreement the registration screen links to and the settings' common questions: fixed
// text, answered at once.
#include "devserver/Pages.h"

namespace devserver {
namespace {

PageReply agreement(Services&, const std::string&) {
    return {.body = htmlPage("用户协议",
                             "<p>欢迎使用 Tornivo。注册即表示你同意遵守社区规范：分享真实的"
                             "加工经验，尊重他人的作品与意见，不发布违法或侵权的内容。</p>")};
}

PageReply questions(Services&, const std::string&) {
    return {.body = htmlPage("常见问题",
                             "<h2>收不到验证码?</h2><p>请确认手机号填写正确，60秒后可重新获取。"
                             "</p><h2>生成的程序保存在哪里?</h2><p>程序文件保存在应用的文稿"
                             "目录 MACROCODE 中，可在程序查看页复制或分享。</p>")};
}

const PageRegistration kAgreementPage(R"(/ds/123/zcsm\.html)", agreement, PageRuns::AtOnce);
const PageRegistration kQuestionsPage(R"(/ds/123/cjwt\.html)", questions, PageRuns::AtOnce);

}  // namespace
}  // namespace devserver
