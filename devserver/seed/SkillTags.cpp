// The skill tags: what lathe and CNC machinists file their videos, posts and profiles under.
#include "devserver/Seed.h"
#include "devserver/Store.h"

namespace devserver {
namespace {

constexpr const char* kSkillTags[] = {
    "普通车床", "数控车床", "数控铣床",     "加工中心",   "G代码编程",  "宏程序",     "螺纹车削",
    "梯形螺纹", "蜗杆加工", "圆弧螺纹",     "变螺距螺纹", "刀具刃磨",   "刀具选用",   "切削参数",
    "工件装夹", "夹具设计", "量具使用",     "公差配合",   "机械制图",   "CAD/CAM",    "薄壁件车削",
    "深孔加工", "内孔车削", "切槽与切断",   "球面车削",   "偏心件车削", "表面粗糙度", "热处理",
    "材料选用", "设备维护", "数控系统调试", "五轴加工",   "线切割",     "磨削",
};

bool seedSkillTags(Services& services) {
    auto& db = services.store.db();
    int position = 0;
    for (const char* name : kSkillTags) {
        if (!db.executeUpdate("insert into skill_tags(name, position) values(?, ?)",
                              {name, position++})) {
            return false;
        }
    }
    return true;
}

const SeedRegistration kSkillTagsSeed("skill-tags", 10, seedSkillTags);

}  // namespace
}  // namespace devserver
