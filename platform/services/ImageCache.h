#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Dispatch.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ImageCodec.h"

namespace ui {
class Image;
class ImageView;
}  // namespace ui

namespace svc {

// Pictures by address: a memory cache, a disk cache under Library/Caches/, and HTTP downloads
// for what neither holds, in the shared client's lane for pictures (net::Request::Lane): a
// screenful of pictures on a slow network never holds up a request a person waits on. Only http
// and https addresses are loaded.
//
// The disk cache keeps the downloaded bytes of each picture that decodes, in a file named by the
// SHA-256 of its address (never by the address's text, so no address can lead outside the
// folder). Reading, decoding and writing happen on a background queue; every completion, and
// every picture set on a view, comes on the main run loop. Loads of one address at once share
// one download. A picture found in memory is answered at once, in the call.
//
// A picture is decoded no larger than what it is shown in needs: a view's size on the screen
// (the whole screen while the view has no size yet), or the size a caller names; it keeps its
// size in points either way. A picture in memory answers a later need only when it covers it;
// otherwise it is decoded again from the disk. Loads of one address share one decoding: a
// download is decoded for all that wait on it, a file on the disk for the first.
//
// A download goes on while anyone wants it: a view still alive whose latest address it is, or a
// caller of downloadImage whose owner lives. One that nobody wants any more (the views of a
// screen that has gone, a row shown again with another address) is given up, its connection free
// for the pictures of the screen shown, and its completions run without a picture. This is
// noticed when the cache is next asked for a picture, or told to forget a view's.
class ImageCache : public std::enable_shared_from_this<ImageCache> {
  public:
    enum class Source { None, Memory, Disk, Network };
    // The picture, or none when it could not be loaded.
    using Completion = std::function<void(std::shared_ptr<ui::Image>, Source)>;

    static constexpr size_t kDefaultMemoryLimit = 128u << 20;  // bytes of pixels
    static constexpr size_t kMaximumDownloadSize = 32u << 20;  // bytes of a picture's file
    static constexpr double kDownloadTimeout = 30;             // seconds

    static ImageCache& shared();

    // Shows the picture at `url` in `view`: at once when it is in memory; else the view shows
    // the named placeholder (or nothing without one) until the picture arrives. A load that
    // fails leaves the placeholder. Only the view's latest address counts: an earlier load that
    // finishes later does not replace the picture. The completion runs in any case.
    void setImage(const std::shared_ptr<ui::ImageView>& view, const std::string& url,
                  const std::string& placeholderName = {}, Completion completion = {});
    // Forgets the view's pending address (its picture is left as it is).
    void cancelImageLoad(const ui::ImageView* view);

    // Loads the picture at `url` from memory, disk or the network: whole, or no larger than
    // covering `shownIn` points on the screen needs (a zero side asks nothing of that side).
    // With an `owner` (held weakly), the load is wanted while the owner lives; without one, to
    // its end.
    void downloadImage(const std::string& url, Completion completion,
                       std::optional<ui::Size> shownIn = std::nullopt,
                       const std::shared_ptr<const void>& owner = nullptr);

    // The picture in memory, whatever its size; with `shownIn`, only when it covers that.
    std::shared_ptr<ui::Image> imageFromMemory(const std::string& url);
    std::shared_ptr<ui::Image> imageFromMemory(const std::string& url, ui::Size shownIn);
    void clearMemory();
    // Empties the disk cache on the background queue; the completion runs on the main loop.
    void clearDisk(std::function<void()> completion = {});

    // The pictures in memory take at most this many bytes of pixels (least recently used go
    // first).
    void setMemoryLimit(size_t bytes);
    size_t memoryCost() const { return memoryCost_; }

    static std::filesystem::path directory();
    static std::string fileName(const std::string& url);

    // Drops every load in progress (their completions never run), empties the memory and waits
    // for the background queue. The disk cache stays.
    void reset();

    // Its loads end with it: their completions never run.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

  private:
    ImageCache();
    void cancelLoads();

    // Pixels to cover; none: the whole picture.
    using Need = std::optional<ui::codec::Cover>;

    // One who waits for a load, and whether they still want it (always, when not said).
    struct Waiter {
        Completion completion;
        std::function<bool()> wants;
    };
    struct Load {
        std::vector<Waiter> waiters;
        Need need;                  // what the waiters ask for
        std::uint64_t serial = 0;   // this load of the address, among those before and after
        std::uint64_t request = 0;  // the HTTP request, while it runs
        // A picture on its way is something a person waits for: read, downloaded or decoded.
        core::RunLoop::BusyToken busy;
    };
    struct Cached {
        std::shared_ptr<ui::Image> image;
        size_t cost;
        std::list<std::string>::iterator recent;
    };
    struct ViewLoad {
        std::weak_ptr<ui::ImageView> view;
        std::uint64_t ticket;
    };

    static Need needOf(std::optional<ui::Size> shownIn);
    std::shared_ptr<ui::Image> inMemory(const std::string& url, const Need& need);
    void load(const std::string& url, Need need, Waiter waiter);
    static bool isWanted(const Load& load);
    // Gives up every download that nobody wants any more.
    void giveUpUnwanted();
    void readFromDisk(const std::string& url, Need need);
    void download(const std::string& url);
    void decodeDownload(const std::string& url, std::shared_ptr<std::string> bytes);
    // Hands a picture read off the loop (none: unreadable) back to it, for a load of this
    // generation of a cache that still lives: remembered and told as from `source`; a picture
    // not on the disk is downloaded next.
    static void backOnLoop(std::weak_ptr<ImageCache> self, std::string url,
                           std::uint64_t generation, std::shared_ptr<ui::Image> image,
                           Source source);
    void finish(const std::string& url, std::shared_ptr<ui::Image> image, Source source);
    void remember(const std::string& url, std::shared_ptr<ui::Image> image);
    void trimMemory();

    // Bumped by reset() and at the end: work started before it is dropped when it comes back.
    std::atomic<std::uint64_t> generation_{0};
    std::unordered_map<std::string, Load> loads_;
    std::unordered_map<std::string, Cached> memory_;
    std::list<std::string> recent_;  // most recently used first
    size_t memoryCost_ = 0;
    size_t memoryLimit_ = kDefaultMemoryLimit;
    std::map<const ui::ImageView*, ViewLoad> views_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t nextLoad_ = 0;
    core::DispatchQueue queue_;
};

}  // namespace svc
