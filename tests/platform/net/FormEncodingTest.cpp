/*
 * Checks the form encoders against exact bytes. urlEncode percent-encodes everything but letters,
 * digits and -._~. encodeForm joins name=value pairs with & in the order given. MultipartBody lays
 * out text fields and then file parts, each given as name, file name, content type and bytes. It
 * can be built whole or read back piece by piece from any offset. When no boundary is passed, each
 * body draws its own.
 */
#include "platform/net/FormEncoding.h"

#include <gtest/gtest.h>

using net::FilePart;
using net::MultipartBody;

// Hex digits are upper case and a space becomes %20, not +. Non-ASCII text is encoded one UTF-8
// byte at a time, three escapes per character in the case here.
TEST(FormEncoding, PercentEncodesEverythingButUnreservedCharacters) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"2026-01-02 10:20:30:456", "2026-01-02%2010%3A20%3A30%3A456"},
        {"[1,\n2]", "%5B1%2C%0A2%5D"},
        {"加工", "%E5%8A%A0%E5%B7%A5"},
        {"/?#%", "%2F%3F%23%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::urlEncode(c.text), c.encoded) << c.text;
    }
}

TEST(FormEncoding, JoinsFieldsInTheirOrder) {
    // No fields give an empty string, not a lone separator. An empty value still keeps its '=',
    // and names are encoded like values.
    EXPECT_EQ(net::encodeForm({}), "");
    EXPECT_EQ(net::encodeForm({{"type", "10"}, {"uId", "7"}, {"a b", "x&y"}, {"empty", ""}}),
              "type=10&uId=7&a%20b=x%26y&empty=");
}

TEST(MultipartBody, PutsTextPartsBeforeFilePartsWithTheirHeads) {
    // The fixed boundary XyZ makes the bytes predictable. Each part ends with CRLF, and the body
    // ends with --XyZ-- and CRLF. The video bytes hold a NUL, so they are built with an explicit
    // length.
    const MultipartBody body(
        {{"type", "1"}, {"vTitle", "车床"}},
        {{"video", "mp4", "mp4", std::string("\0\x01", 2)}, {"cover", "png", "image/png", "PNG"}},
        "XyZ");
    const std::string expected =
        "--XyZ\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\n1\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"vTitle\"\r\n\r\n车床\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"video\"; filename=\"mp4\"\r\n"
        "Content-Type: mp4\r\n\r\n" +
        std::string("\0\x01", 2) +
        "\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"cover\"; filename=\"png\"\r\n"
        "Content-Type: image/png\r\n\r\nPNG\r\n"
        "--XyZ--\r\n";
    EXPECT_EQ(body.toString(), expected);
    // size() is checked against the built string, so it must count every boundary and head, not
    // only the payloads.
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=XyZ");
}

TEST(MultipartBody, EscapesQuotesAndLineBreaksInNames) {
    const MultipartBody body({{"a\"b", "v"}},
                             {{"f", "x\"\r\nContent-Type: evil", "image/png\r\nX: y", "1"}}, "B");
    const std::string text = body.toString();
    EXPECT_NE(text.find("name=\"a%22b\""), std::string::npos);
    EXPECT_NE(text.find("filename=\"x%22%0D%0AContent-Type: evil\""), std::string::npos);
    // In a content type the CR and LF are removed rather than escaped, so what followed them stays
    // on the same header line.
    EXPECT_NE(text.find("Content-Type: image/pngX: y\r\n"), std::string::npos);
}

TEST(MultipartBody, ReadsTheSameBytesInChunksOfAnySizeAndFromAnyOffset) {
    // The pattern changes from byte to byte, so a chunk read from a wrong offset would not match.
    std::string big(70'000, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 % 251);
    }
    const MultipartBody body(
        {{"type", "1"}, {"uId", "42"}},
        {{"artPics[]", "png", "image/png", big}, {"artPics[]", "png", "image/png", "x"}});
    const std::string whole = body.toString();
    // Chunk sizes run from one byte to more than the whole body. Each call passes the count read
    // so far as the offset, and a return of 0 ends the loop.
    for (size_t chunk : {1u, 7u, 4096u, 100'000u}) {
        std::string read;
        std::string buffer(chunk, '\0');
        while (size_t n = body.read(read.size(), buffer.data(), chunk)) {
            read.append(buffer.data(), n);
        }
        EXPECT_EQ(read, whole) << "chunk " << chunk;
    }
    char tail[16];
    // Five bytes before the end only those 5 come back, not the buffer's 16, and a read at the
    // very end gives 0.
    const size_t n = body.read(whole.size() - 5, tail, sizeof tail);
    EXPECT_EQ(std::string(tail, n), whole.substr(whole.size() - 5));
    EXPECT_EQ(body.read(whole.size(), tail, sizeof tail), 0u);
}

TEST(MultipartBody, DrawsAFreshBoundaryEachTime) {
    // With no boundary passed each body draws its own, at least 32 characters long.
    const MultipartBody a({}, {});
    const MultipartBody b({}, {});
    EXPECT_NE(a.boundary(), b.boundary());
    EXPECT_GE(a.boundary().size(), 32u);
}
