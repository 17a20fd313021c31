/*
 * Encodes form fields two ways: as one percent-encoded name=value string, or as a multipart body.
 * The multipart constructors pick a boundary and call build(), which moves each part's value or
 * bytes in as a piece of its own between generated heads, then sums the size. read() walks the
 * pieces to copy any byte range, so a sender can take the body in chunks, and toString() joins
 * every piece.
 */
#include "platform/net/FormEncoding.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace net {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A random 128-bit boundary: no part's bytes will hold it by chance.
std::string randomBoundary() {
    std::random_device device;
    std::string boundary = "TornivoBoundary";
    // Four 32-bit words, each written as eight hex digits from its low nibble up, give 32 hex
    // characters after the fixed prefix.
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 8; ++j) {
            boundary += kHex[word & 0xF];
            word >>= 4;
        }
    }
    return boundary;
}

// Names and file names go inside a quoted header value: a quote or a line break there would end
// the value or the header, so they are escaped as browsers do (%22, %0D, %0A).
std::string quotedParam(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    out += '"';
    return out;
}

// A content type is a header value: line breaks in it are dropped.
std::string headerValue(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string urlEncode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            // A space, byte 0x20, gives %20: the high nibble picks the first digit and the low
            // nibble the second.
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string encodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // The ampersand goes before every field but the first; an empty field list gives an empty
        // string.
        if (!out.empty()) {
            out += '&';
        }
        out += urlEncode(name);
        out += '=';
        out += urlEncode(value);
    }
    return out;
}

MultipartBody::MultipartBody(FormFields textParts, std::vector<FilePart> fileParts)
    : boundary_(randomBoundary()) {
    build(std::move(textParts), std::move(fileParts));
}

MultipartBody::MultipartBody(FormFields textParts, std::vector<FilePart> fileParts,
                             std::string boundary)
    : boundary_(std::move(boundary)) {
    build(std::move(textParts), std::move(fileParts));
}

void MultipartBody::build(FormFields textParts, std::vector<FilePart> fileParts) {
    // Each part: "--B\r\n" heads "\r\n" bytes "\r\n"; the body ends with "--B--\r\n".
    const std::string delimiter = "--" + boundary_ + "\r\n";
    for (auto& [name, value] : textParts) {
        pieces_.push_back(delimiter + "Content-Disposition: form-data; name=" + quotedParam(name) +
                          "\r\n\r\n");
        pieces_.push_back(std::move(value));
        pieces_.emplace_back("\r\n");
    }
    for (auto& file : fileParts) {
        pieces_.push_back(delimiter + "Content-Disposition: form-data; name=" +
                          quotedParam(file.name) + "; filename=" + quotedParam(file.fileName) +
                          "\r\nContent-Type: " + headerValue(file.contentType) + "\r\n\r\n");
        pieces_.push_back(std::move(file.bytes));
        pieces_.emplace_back("\r\n");
    }
    // The closing delimiter ends in two dashes and is added even when there are no parts at all.
    pieces_.push_back("--" + boundary_ + "--\r\n");
    for (const auto& piece : pieces_) {
        size_ += piece.size();
    }
}

std::string MultipartBody::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

size_t MultipartBody::read(std::uint64_t offset, char* out, size_t max) const {
    size_t copied = 0;
    std::uint64_t start = 0;  // offset of the current piece in the body
    for (const auto& piece : pieces_) {
        // Stops as soon as out is full; a max of 0 copies nothing.
        if (copied == max) {
            break;
        }
        const std::uint64_t end = start + piece.size();
        // Pieces wholly before offset are skipped; after a copy, offset sits at the next piece's
        // start. With pieces of 10 and 5 bytes, offset 8 and max 4: 2 bytes come from the first
        // and 2 from the second.
        if (offset < end) {
            const auto from = static_cast<size_t>(offset - start);
            // offset is below end here, so from is under the piece's size and the subtraction
            // cannot wrap.
            const size_t n = std::min(piece.size() - from, max - copied);
            std::memcpy(out + copied, piece.data() + from, n);
            copied += n;
            offset += n;
        }
        start = end;
    }
    return copied;
}

std::string MultipartBody::toString() const {
    std::string out;
    // Reserving the summed size lets the pieces join with one allocation.
    out.reserve(static_cast<size_t>(size_));
    for (const auto& piece : pieces_) {
        out += piece;
    }
    return out;
}

}  // namespace net
