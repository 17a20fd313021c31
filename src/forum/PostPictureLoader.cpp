/*
 * Keeps the pictures of a detail's post in a shared Store that holds loaded images and the
 * addresses still downloading. takeCached copies what the image cache already holds in memory, and
 * load downloads the rest, calling back after each picture that arrives. render puts each named
 * picture that has come into the post body. Every download completion holds the Store weakly, so a
 * result that arrives after the loader is gone finds nothing to lock and is dropped.
 */
#include "forum/PostPictureLoader.h"

#include <utility>

#include "base/Pubilc.h"
#include "platform/services/ImageCache.h"
#include "platform/ui/Image.h"

PostPictureLoader::PostPictureLoader() : store_(std::make_shared<Store>()) {}

ui::Size PostPictureLoader::shownSize() {
    return {widestPostPicture(ui::Screen::size().width), 0};
}

bool PostPictureLoader::allLoaded(const std::vector<PostPicture>& pictures) const {
    for (const auto& picture : pictures) {
        // An empty list counts as all loaded.
        if (!store_->loaded.contains(picture.url)) {
            return false;
        }
    }
    return true;
}

void PostPictureLoader::takeCached(const std::vector<PostPicture>& pictures) {
    for (const auto& picture : pictures) {
        if (!store_->loaded.contains(picture.url)) {
            // This is a memory lookup only, so no download starts here. The cache is asked by the
            // encoded address, while the store is keyed by the raw one.
            if (auto image = svc::ImageCache::shared().imageFromMemory(
                    Pubilc::URLEncodedString(picture.url), shownSize())) {
                store_->loaded[picture.url] = std::move(image);
            }
        }
    }
}

void PostPictureLoader::load(const std::vector<PostPicture>& pictures,
                             std::function<void()> arrived) {
    for (const auto& picture : pictures) {
        const std::string url = picture.url;
        // The loading set keeps a picture that is already requested from being asked for again
        // while its download runs.
        if (store_->loaded.contains(url) || store_->loading.contains(url)) {
            continue;
        }
        store_->loading.insert(url);
        std::weak_ptr<Store> weakStore = store_;
        svc::ImageCache::shared().downloadImage(
            Pubilc::URLEncodedString(url),
            [weakStore, url, arrived](std::shared_ptr<ui::Image> image, svc::ImageCache::Source) {
                const auto store = weakStore.lock();
                if (!store) {
                    return;
                }
                // Cleared before the null check, so a failed download leaves no trace and the next
                // load asks for it again.
                store->loading.erase(url);
                if (!image) {
                    return;
                }
                store->loaded[url] = std::move(image);
                if (arrived) {
                    arrived();
                }
            },
            shownSize(), store_);  // given up when the detail has gone
    }
}

RenderedPostBody PostPictureLoader::render(std::string_view text,
                                           const std::vector<std::string>& names,
                                           const std::vector<PostPicture>& pictures) const {
    std::map<std::string, std::string> addressOf;
    for (const auto& picture : pictures) {
        // An unnamed picture cannot be referred to by the body. When a name repeats, emplace keeps
        // the first address.
        if (!picture.name.empty()) {
            addressOf.emplace(picture.name, picture.url);
        }
    }
    return renderPostBody(
        text, names,
        [&](size_t name) -> std::shared_ptr<ui::Image> {
            // `name` is an index into `names`. A name with no address, or one whose picture has
            // not come yet, renders as nullptr.
            const auto address = addressOf.find(names[name]);
            if (address == addressOf.end()) {
                return nullptr;
            }
            const auto picture = store_->loaded.find(address->second);
            return picture == store_->loaded.end() ? nullptr : picture->second;
        },
        ui::Screen::size().width);
}
