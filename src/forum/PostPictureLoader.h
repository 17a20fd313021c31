#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "forum/PostBody.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
}

// The pictures of the post a detail shows, by address: those the image cache holds in memory
// already and those it brings, each asked for once at the size the body shows them, and kept
// for as long as the loader lives, so a post filled again renders without a download. A
// picture that does not come is not kept: the next load asks for it again.
class PostPictureLoader {
  public:
    using Pictures = std::map<std::string, std::shared_ptr<ui::Image>>;

    PostPictureLoader();

    // What the body's pictures are decoded for: their widest on this screen.
    static ui::Size shownSize();

    // The pictures loaded so far, by address.
    const Pictures& loaded() const { return store_->loaded; }
    // Whether every one of `pictures` has come.
    bool allLoaded(const std::vector<PostPicture>& pictures) const;
    // Takes those of `pictures` that the image cache holds in memory at the shown size (the
    // list's thumbnails have often brought them).
    void takeCached(const std::vector<PostPicture>& pictures);
    // Asks the image cache for every one of `pictures` not loaded nor on its way; `arrived`
    // runs after each that comes and is kept, never after the loader has gone.
    void load(const std::vector<PostPicture>& pictures, std::function<void()> arrived);

    // The body with every name whose picture has come in its place (renderPostBody, at the
    // screen's width); `pictures` pairs the names with their addresses.
    RenderedPostBody render(std::string_view text, const std::vector<std::string>& names,
                            const std::vector<PostPicture>& pictures) const;

  private:
    // Shared with the image cache's completions, which hold it weakly.
    struct Store {
        Pictures loaded;
        std::set<std::string> loading;
    };
    std::shared_ptr<Store> store_;
};
