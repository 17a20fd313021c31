/*
 * Serves pictures by address from three places in turn: memory, then a file on the disk read and
 * decoded on the background queue, then an HTTP download that is decoded on that queue and written
 * to the disk. Requests for one address made at the same time join one Load in loads_, and
 * finish() tells all of its waiters together. Work that goes to the queue or the network carries
 * the generation it began in. It is dropped when it comes back if cancelLoads() has bumped the
 * generation since. Views are keyed by pointer and ticket, so only a view's latest address changes
 * its picture, and giveUpUnwanted() cancels downloads whose waiters have all lost interest.
 */
#include "platform/services/ImageCache.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <system_error>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ServiceSlot.h"
#include "platform/core/Weak.h"
#include "platform/net/HttpClient.h"
#include "platform/services/Sha256.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace svc {

namespace {

bool isWebAddress(const std::string& url) {
    auto startsWith = [&url](std::string_view scheme) {
        return url.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

ImageCache::ImageCache() = default;

ImageCache::~ImageCache() {
    cancelLoads();
}

// Made once and on first use under the name "ImageCache"; it is built with new because the
// constructor is private.
ImageCache& ImageCache::shared() {
    return core::serviceSlot<ImageCache>.get(
        "ImageCache", [] { return std::shared_ptr<ImageCache>(new ImageCache); });
}

std::filesystem::path ImageCache::directory() {
    return core::Paths::caches() / "ImageCache";
}

// The hex SHA-256 of the whole address, so addresses that differ in any character, case included,
// get different files.
std::string ImageCache::fileName(const std::string& url) {
    return sha256Hex(url);
}

// ---- views ----

void ImageCache::setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                          const std::string& placeholderName, Completion completion) {
    // A null view gets nothing back, not even its completion.
    if (!view) {
        return;
    }
    // The raw pointer only keys views_; the view itself is held weakly, so a pending load does not
    // keep it alive.
    const ui::ImageView* key = view.get();
    const ui::Size bounds = view->bounds().size;
    const Need need = needOf(bounds.width > 0 && bounds.height > 0 ? bounds : ui::Screen::size());
    // A hit in memory also drops any pending entry for this view, so an older load that ends later
    // cannot replace this picture.
    if (auto image = inMemory(url, need)) {
        views_.erase(key);
        view->setImage(image);
        if (completion) {
            completion(image, Source::Memory);
        }
        giveUpUnwanted();  // what the view showed before, perhaps
        return;
    }
    // Each miss takes a new ticket. If a view asks with ticket 3 and then with ticket 4, the
    // callback for 3 finds 4 and leaves the picture alone, though its completion still runs.
    const std::uint64_t ticket = ++nextTicket_;
    views_[key] = {view, ticket};
    view->setImage(placeholderName.empty() ? nullptr : ui::Image::named(placeholderName));
    std::weak_ptr<ui::ImageView> weak = view;
    load(url, need,
         {[this, key, weak, ticket, completion = std::move(completion)](
              std::shared_ptr<ui::Image> image, Source source) {
              // Only the latest request erases the entry; a load without a picture leaves the
              // placeholder in place.
              auto it = views_.find(key);
              const bool latest = it != views_.end() && it->second.ticket == ticket;
              if (latest) {
                  views_.erase(it);
                  if (auto target = weak.lock(); target && image) {
                      target->setImage(image);
                  }
              }
              if (completion) {
                  completion(std::move(image), source);
              }
          },
          // While the view lives and this is its latest address.
          [this, key, weak, ticket] {
              const auto it = views_.find(key);
              return it != views_.end() && it->second.ticket == ticket && !weak.expired();
          }});
}

// With the entry gone, the view's wants predicate turns false, so a download that only this view
// wanted can be given up at once.
void ImageCache::cancelImageLoad(const ui::ImageView* view) {
    views_.erase(view);
    giveUpUnwanted();
}

// ---- loading ----

void ImageCache::downloadImage(const std::string& url, Completion completion,
                               std::optional<ui::Size> shownIn,
                               const std::shared_ptr<const void>& owner) {
    const Need need = needOf(shownIn);
    if (auto image = inMemory(url, need)) {
        if (completion) {
            completion(image, Source::Memory);
        }
        return;
    }
    // An empty predicate counts as wanted in isWanted(), so a load without an owner is never given
    // up.
    std::function<bool()> wants;  // none: to the end
    if (owner) {
        wants = [owner = std::weak_ptr<const void>(owner)] { return !owner.expired(); };
    }
    load(url, need, {std::move(completion), std::move(wants)});
}

// Converts points to pixels at the screen scale, clamped to 0 through 1e6 and rounded up. With a
// scale of 2, 100.2 points become 200.4 and then 201 pixels.
ImageCache::Need ImageCache::needOf(std::optional<ui::Size> shownIn) {
    if (!shownIn) {
        return std::nullopt;
    }
    auto pixels = [](double points) {
        return static_cast<std::uint32_t>(
            std::ceil(std::clamp(points * ui::Screen::kScale, 0.0, 1e6)));
    };
    return ui::codec::Cover{pixels(shownIn->width), pixels(shownIn->height)};
}

void ImageCache::load(const std::string& url, Need need, Waiter waiter) {
    // An address that is not http or https never enters loads_. It fails later on the main loop,
    // and not at all if the cache has gone or been reset.
    if (!isWebAddress(url)) {
        core::RunLoop::main().post(core::weakCallback(
            this, [generation = generation_.load(),
                   completion = std::move(waiter.completion)](ImageCache& cache) {
                if (completion && generation == cache.generation_) {
                    completion(nullptr, Source::None);
                }
            }));
        return;
    }
    // The first waiter creates the Load, gives it a new serial and a busy token that lasts as long
    // as the Load, and starts with the disk. A waiter that joins widens a Load that has a need:
    // Cover{200,100} joined by {150,300} becomes {200,300}. A joiner with no need makes the Load
    // decode the whole picture, and a whole Load stays whole.
    auto [it, first] = loads_.try_emplace(url);
    it->second.waiters.push_back(std::move(waiter));
    if (first) {
        it->second.need = need;
        it->second.serial = ++nextLoad_;
        it->second.busy = core::RunLoop::main().beginBusy("a picture loading");
        readFromDisk(url, need);
    } else if (it->second.need) {
        // A download not yet decoded is decoded for every load waiting on it.
        it->second.need = need ? ui::codec::Cover{std::max(it->second.need->width, need->width),
                                                  std::max(it->second.need->height, need->height)}
                               : need;
    }
    // Each new request is one of the moments when wants that have lapsed are noticed.
    giveUpUnwanted();
}

// True when any waiter has no predicate or its predicate holds; a Load with no waiters is
// unwanted.
bool ImageCache::isWanted(const Load& load) {
    return std::any_of(load.waiters.begin(), load.waiters.end(),
                       [](const Waiter& waiter) { return !waiter.wants || waiter.wants(); });
}

void ImageCache::giveUpUnwanted() {
    std::vector<Completion> told;
    for (auto it = loads_.begin(); it != loads_.end();) {
        Load& load = it->second;
        // A load with no HTTP request (reading the disk or decoding) is never given up here.
        if (load.request == 0 || isWanted(load)) {
            ++it;
            continue;
        }
        net::HttpClient::shared().cancel(load.request);
        for (auto& waiter : load.waiters) {
            told.push_back(std::move(waiter.completion));
        }
        it = loads_.erase(it);
    }
    if (told.empty()) {
        return;
    }
    // Later, as a failed load's: the caller that noticed may be one of them.
    core::RunLoop::main().post(core::weakCallback(
        this, [generation = generation_.load(), told = std::move(told)](ImageCache& cache) {
            for (const auto& completion : told) {
                if (generation != cache.generation_) {
                    return;
                }
                if (completion) {
                    completion(nullptr, Source::None);
                }
            }
        }));
}

void ImageCache::readFromDisk(const std::string& url, Need need) {
    const auto path = directory() / fileName(url);
    const std::uint64_t generation = generation_;
    // The queue ends with the cache; what it posts back finds the cache only while it lives.
    queue_.async([self = weak_from_this(), url, path, need, generation] {
        std::shared_ptr<ui::Image> image;
        // A missing or unreadable file gives no picture, and backOnLoop turns that into a
        // download.
        if (auto bytes = core::readFile(path)) {
            image = ui::Image::decode(*bytes, 1, need);
        }
        backOnLoop(self, url, generation, std::move(image), Source::Disk);
    });
}

void ImageCache::backOnLoop(std::weak_ptr<ImageCache> self, std::string url,
                            std::uint64_t generation, std::shared_ptr<ui::Image> image,
                            Source source) {
    core::RunLoop::main().post(core::weakCallback(
        std::move(self),
        [url = std::move(url), generation, image = std::move(image), source](ImageCache& cache) {
            // Results from before a reset, or for a cache that has gone, are dropped.
            if (generation != cache.generation_) {
                return;
            }
            if (image) {
                // The picture is remembered before the waiters hear of it, so a completion that
                // asks memory finds it. It replaces any earlier entry for the address, even a
                // larger one.
                cache.remember(url, image);
                cache.finish(url, image, source);
            } else if (source == Source::Disk) {
                cache.download(url);  // not on the disk: from the network
            } else {
                cache.finish(url, nullptr, Source::None);
            }
        }));
}

void ImageCache::download(const std::string& url) {
    const auto load = loads_.find(url);
    // The Load may have been given up or finished while the disk was read.
    if (load == loads_.end()) {
        return;
    }
    if (!isWanted(load->second)) {
        finish(url, nullptr, Source::None);  // nobody to show it to
        return;
    }
    auto bytes = std::make_shared<std::string>();
    auto request = net::Request::get(url);
    request.timeout = kDownloadTimeout;
    request.lane = net::Request::Lane::Pictures;
    // Collected here rather than by the client, so that an endless body is cut off.
    request.onData = [bytes](std::string_view data) {
        // A chunk that would take the total past kMaximumDownloadSize is refused and not appended.
        // With 31 MiB held, a 2 MiB chunk returns false.
        if (bytes->size() + data.size() > kMaximumDownloadSize) {
            return false;
        }
        bytes->append(data);
        return true;
    };
    const std::uint64_t generation = generation_;
    // The request id is kept so that giveUpUnwanted() and cancelLoads() can cancel it.
    load->second.request = net::HttpClient::shared().send(
        std::move(request),
        core::weakCallback(this, [url, bytes, generation, serial = load->second.serial](
                                     ImageCache& cache, net::Result result) {
            const auto it = cache.loads_.find(url);
            // The serial check separates loads of the same address. If load 7 is given up and load
            // 8 starts, the callback for 7 finds 8 and returns.
            if (generation != cache.generation_ || it == cache.loads_.end() ||
                it->second.serial != serial) {
                return;  // given up
            }
            // With the request cleared, a Load that is decoding can no longer be given up.
            it->second.request = 0;
            if (!result.ok()) {
                cache.finish(url, nullptr, Source::None);
                return;
            }
            cache.decodeDownload(url, bytes);
        }));
}

void ImageCache::decodeDownload(const std::string& url, std::shared_ptr<std::string> bytes) {
    const auto path = directory() / fileName(url);
    const std::uint64_t generation = generation_;
    const auto it = loads_.find(url);
    // The need is read now, so it includes the widening done by everyone who joined during the
    // download.
    const Need need = it != loads_.end() ? it->second.need : std::nullopt;
    queue_.async([this, self = weak_from_this(), url, path, bytes, need, generation] {
        auto image = ui::Image::decode(*bytes, 1, need);
        // Only what decodes is kept; the file is written before anyone hears of the picture. The
        // queue ends with the cache: `this` is whole here.
        if (image && generation == generation_) {
            core::writeFileAtomically(path, *bytes);
        }
        backOnLoop(self, url, generation, std::move(image), Source::Network);
    });
}

// The waiters are moved out and the Load is erased before any completion runs. A completion that
// asks again for the same address therefore starts a new Load instead of joining this one.
void ImageCache::finish(const std::string& url, std::shared_ptr<ui::Image> image, Source source) {
    auto it = loads_.find(url);
    if (it == loads_.end()) {
        return;
    }
    auto waiters = std::move(it->second.waiters);
    loads_.erase(it);
    for (auto& waiter : waiters) {
        if (waiter.completion) {
            waiter.completion(image, source);
        }
    }
}

// ---- memory ----

std::shared_ptr<ui::Image> ImageCache::imageFromMemory(const std::string& url) {
    auto it = memory_.find(url);
    if (it == memory_.end()) {
        return nullptr;
    }
    // Any size counts here; a hit moves the address to the front of recent_.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.image;
}

std::shared_ptr<ui::Image> ImageCache::imageFromMemory(const std::string& url, ui::Size shownIn) {
    return inMemory(url, needOf(shownIn));
}

std::shared_ptr<ui::Image> ImageCache::inMemory(const std::string& url, const Need& need) {
    auto it = memory_.find(url);
    if (it == memory_.end()) {
        return nullptr;
    }
    // A picture decoded whole covers anything; a reduced one what its pixels cover. Pictures
    // from the network are decoded at one pixel a point, so their size in points is their
    // whole size in pixels.
    const ui::Image& image = *it->second.image;
    // A picture at scale 1 or more is taken as whole and answers any need. A reduced one must have
    // at least the pixels that reducedSize gives for its whole size and the need, or it misses and
    // is decoded again.
    if (image.scale() < 1) {
        const ui::codec::PixelSize whole{
            static_cast<std::uint32_t>(std::lround(image.size().width)),
            static_cast<std::uint32_t>(std::lround(image.size().height))};
        const auto wanted = need ? ui::codec::reducedSize(whole, *need) : whole;
        if (static_cast<std::uint32_t>(image.pixelWidth()) < wanted.width ||
            static_cast<std::uint32_t>(image.pixelHeight()) < wanted.height) {
            return nullptr;
        }
    }
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.image;
}

void ImageCache::remember(const std::string& url, std::shared_ptr<ui::Image> image) {
    // The cost is the byte count of the pixels, at least 1, so even an empty picture counts
    // against the limit.
    const size_t cost = std::max<size_t>(image->pixels().size(), 1);
    // A picture larger than the whole limit is not kept, and it evicts nothing.
    if (cost > memoryLimit_) {
        return;
    }
    if (auto it = memory_.find(url); it != memory_.end()) {
        memoryCost_ -= it->second.cost;
        recent_.erase(it->second.recent);
        memory_.erase(it);
    }
    recent_.push_front(url);
    memory_[url] = {std::move(image), cost, recent_.begin()};
    memoryCost_ += cost;
    // The new entry is at the front and costs no more than the limit, so trimming evicts older
    // entries first.
    trimMemory();
}

void ImageCache::trimMemory() {
    // Evicts from the back, least recently used first. A limit of 0 empties the memory, since
    // every cost is at least 1.
    while (memoryCost_ > memoryLimit_ && !recent_.empty()) {
        auto it = memory_.find(recent_.back());
        memoryCost_ -= it->second.cost;
        memory_.erase(it);
        recent_.pop_back();
    }
}

void ImageCache::setMemoryLimit(size_t bytes) {
    memoryLimit_ = bytes;
    trimMemory();
}

// Loads in progress are not touched; their pictures are remembered again when they arrive.
void ImageCache::clearMemory() {
    memory_.clear();
    recent_.clear();
    memoryCost_ = 0;
}

void ImageCache::clearDisk(std::function<void()> completion) {
    const auto folder = directory();
    const std::uint64_t generation = generation_;
    queue_.async([self = weak_from_this(), folder, generation, completion = std::move(completion)] {
        std::error_code error;
        // The error_code overloads mean a missing folder or a file that cannot be removed is
        // skipped without throwing.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            std::filesystem::remove_all(entry.path(), error);
        }
        core::RunLoop::main().post(
            core::weakCallback(self, [generation, completion](ImageCache& cache) {
                if (completion && generation == cache.generation_) {
                    completion();
                }
            }));
    });
}

void ImageCache::cancelLoads() {
    // The generation is bumped first, so anything already queued or posted drops its result. The
    // completions of the dropped loads never run.
    ++generation_;
    auto& client = net::HttpClient::shared();
    for (const auto& [url, load] : loads_) {
        if (load.request != 0) {
            client.cancel(load.request);
        }
    }
    loads_.clear();
}

void ImageCache::reset() {
    cancelLoads();
    views_.clear();
    clearMemory();
    memoryLimit_ = kDefaultMemoryLimit;
    // Work already queued may still touch the old home's files: let it end first.
    std::promise<void> drained;
    // Blocks the calling thread until the queue reaches this task; drained is captured by
    // reference, which holds only because of the wait.
    queue_.async([&drained] { drained.set_value(); });
    drained.get_future().wait();
}

}  // namespace svc
