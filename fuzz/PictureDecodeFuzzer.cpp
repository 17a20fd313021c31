// Any bytes into the picture decoder: it must refuse or decode without a fault, a leak or an
// allocation past its budget (run.sh sets libFuzzer's malloc limit), and what it decodes must
// keep its pixels through our PNG encoder and its size through our JPEG encoder.
#include <cstdint>
#include <cstdlib>

#include "platform/ui/ImageCodec.h"

namespace codec = ui::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const codec::Decoded decoded = codec::decode({data, size});
    if (!decoded) {
        if (!decoded.bitmap.rgba.empty()) {
            std::abort();
        }
        return 0;
    }
    const codec::Bitmap& bitmap = decoded.bitmap;
    const std::uint64_t pixels = std::uint64_t(bitmap.width) * std::uint64_t(bitmap.height);
    if (bitmap.width <= 0 || bitmap.height <= 0 || pixels > codec::kMaximumPixels ||
        bitmap.rgba.size() != pixels * 4) {
        std::abort();
    }
    // Re-encoding costs more than decoding: small pictures only.
    if (pixels > 64 * 64) {
        return 0;
    }
    const auto again = codec::decode(codec::encodePng(bitmap.width, bitmap.height, bitmap.rgba));
    if (!again || again.bitmap.rgba != bitmap.rgba) {
        std::abort();
    }
    const auto jpeg =
        codec::decode(codec::encodeJpeg(bitmap.width, bitmap.height, bitmap.rgba, 75));
    if (!jpeg || jpeg.bitmap.width != bitmap.width || jpeg.bitmap.height != bitmap.height) {
        std::abort();
    }
    return 0;
}
