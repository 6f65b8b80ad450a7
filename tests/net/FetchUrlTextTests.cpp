#include "HttpTransfer.h"
#include "LoopbackTest.h"

#include <string>
#include <vector>

using httpfixture::Reply;
using nettest::LoopbackTest;
using namespace std::chrono_literals;

namespace {

// Pieces of odd sizes, together well over one 16384-byte read.
std::vector<std::string> OddPieces(std::string& whole)
{
    const size_t sizes[] = {1, 17, 333, 4097, 9001, 2, 16385, 5, 12289};
    std::vector<std::string> pieces;
    for (size_t size : sizes) {
        std::string piece;
        for (size_t i = 0; i < size; ++i)
            piece += static_cast<char>('a' + (whole.size() + i) % 26);
        whole += piece;
        pieces.push_back(piece);
    }
    return pieces;
}

}  // namespace

class FetchUrlText_ : public LoopbackTest {};

TEST_F(FetchUrlText_, ReturnsTheBodyAsText)
{
    std::string chunkedWhole;
    const std::vector<std::string> oddPieces = OddPieces(chunkedWhole);
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        Reply reply;
        std::string expected;
    } cases[] = {
        {"chunked in odd sizes", Reply::Chunked(oddPieces), chunkedWhole},
        {"a NUL in a body of one read", Reply::Body("abc" + nul + "def"), "abc"},
        // The pause between pieces keeps each piece in a read of its own, so
        // the NUL ends just its own piece's contribution.
        {"a NUL in one of several reads",
         Reply::Chunked({"abc" + nul + "def", "ghi", "jk" + nul + "l", "mn"}, 300ms), "abcghijkmn"},
        {"the text Error", Reply::Body("Error"), "Error"},
        {"GBK bytes", Reply::Body("\xb8\xfc\xd0\xc2 2.1.0.5"), "\xb8\xfc\xd0\xc2 2.1.0.5"},
        {"an empty body", Reply::Body(""), ""},
        {"an empty chunked body", Reply::Chunked({}), ""},
    };
    for (const auto& row : cases) {
        server_.Route("/text", row.reply);
        CString text = FetchUrlText(server_.Url("/text").c_str());
        EXPECT_TRUE(text.str() == row.expected)
            << row.name << ": got " << text.GetLength() << " bytes, expected " << row.expected.size();
    }
}

TEST_F(FetchUrlText_, YieldsErrorWhenTheTransferFails)
{
    nettest::ScopedTransferTimeouts shortTimeouts(2000, 300);
    nettest::RefusingPort refusing;
    server_.Route("/cut", Reply::CutShort("partial text", 1000));
    server_.Route("/cut-chunked", Reply::ChunkedCutShort({"partial", " text"}));
    server_.Route("/stall", Reply::Stall("partial text", nettest::kUntilServerStops));
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"closed before Content-Length", server_.Url("/cut")},
        {"closed before the last chunk", server_.Url("/cut-chunked")},
        {"stalled", server_.Url("/stall")},
        {"refused", refusing.Url("/text")},
        {"not a URL", "1#1"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(FetchUrlText(row.url.c_str()), "Error") << row.name;
}

TEST_F(FetchUrlText_, ATextLongerThanTheLimitIsAnError)
{
    const std::string longest(kMaxTextBytes, 'v');
    const struct {
        const char* name;
        Reply reply;
        std::string expected;
    } cases[] = {
        {"exactly the limit", Reply::Body(longest), longest},
        {"one byte more, announced", Reply::Body(longest + "v"), "Error"},
        {"one byte more, chunked", Reply::Chunked({longest, "v"}), "Error"},
    };
    for (const auto& row : cases) {
        server_.Route("/text", row.reply);
        EXPECT_TRUE(FetchUrlText(server_.Url("/text").c_str()).str() == row.expected) << row.name;
    }
}
