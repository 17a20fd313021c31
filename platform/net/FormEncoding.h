#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Form fields in the order they are sent: name and value as text.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex). A space becomes
// %20, which form decoders read the same as "+".
std::string urlEncode(std::string_view text);

// The application/x-www-form-urlencoded body of `fields`, in their order: name=value joined by &.
std::string encodeForm(const FormFields& fields);

// One file part of a multipart form.
struct FilePart {
    std::string name;         // the form field name ("uIcon", "artPics[]", "video")
    std::string fileName;     // the part's file name ("png", "mp4")
    std::string contentType;  // "image/png"
    std::string bytes;
};

// A multipart/form-data body: the text parts first, in order, then the file parts, in order.
// The body is kept as a list of pieces (part heads and the parts' own bytes, moved in, never
// copied) and read piece by piece, so a large video is streamed from the memory it already has.
class MultipartBody {
  public:
    MultipartBody(FormFields textParts, std::vector<FilePart> fileParts);
    // A fixed boundary, for tests that compare exact bytes.
    MultipartBody(FormFields textParts, std::vector<FilePart> fileParts, std::string boundary);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=..."
    std::string contentType() const;
    std::uint64_t size() const { return size_; }

    // Copies up to `max` bytes starting at `offset` into `out`; returns how many (0 at the end).
    size_t read(std::uint64_t offset, char* out, size_t max) const;
    // The whole body in one string (tests, small bodies).
    std::string toString() const;

  private:
    void build(FormFields textParts, std::vector<FilePart> fileParts);
    std::string boundary_;
    std::vector<std::string> pieces_;
    std::uint64_t size_ = 0;
};

}  // namespace net
