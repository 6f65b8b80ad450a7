/*
 * Writes replies and recorded requests as one string and reads them back. The encoders append
 * through putNumber and putText; the decoders pull the same fields in the same order through a
 * Reader, which keeps the position. No field carries a tag, so a change to the order on one side
 * must be made on the other too.
 */
#include "Wire.h"

namespace remote_fixture {

namespace {

void putNumber(std::string& out, uint64_t number) { out += std::to_string(number) + "\n"; }

// "Body" becomes "4", a line break, then the four letters. Nothing follows the text, as its length
// already says where it ends, so it may hold line breaks itself.
void putText(std::string& out, const std::string& text)
{
    putNumber(out, text.size());
    out += text;
}

// Keeps a reference to the wire string, which must outlive it. at_ is the next unread byte.
class Reader {
public:
    explicit Reader(const std::string& wire) : wire_(wire) {}

    uint64_t number()
    {
        const size_t end = wire_.find('\n', at_);
        // The second test catches a line break with no digits before it, which would otherwise
        // read as 0.
        if (end == std::string::npos || end == at_)
            throw std::runtime_error("fixture wire: a number is missing");
        uint64_t value = 0;
        for (size_t i = at_; i < end; ++i) {
            if (wire_[i] < '0' || wire_[i] > '9')
                throw std::runtime_error("fixture wire: not a number");
            value = value * 10 + static_cast<uint64_t>(wire_[i] - '0');
        }
        at_ = end + 1;
        return value;
    }

    std::string text()
    {
        const uint64_t size = number();
        // Compared with what is left rather than by adding to at_, since a huge size could wrap
        // the sum around and pass.
        if (size > wire_.size() - at_)
            throw std::runtime_error("fixture wire: a text runs past the end");
        std::string value = wire_.substr(at_, static_cast<size_t>(size));
        at_ += static_cast<size_t>(size);
        return value;
    }

    void expectEnd() const
    {
        if (at_ != wire_.size())
            throw std::runtime_error("fixture wire: bytes after the end");
    }

private:
    const std::string& wire_;
    size_t at_ = 0;
};

}  // namespace

// Kind "Stall" with the text "ab" and the number 5 gives the lines "5", "Stall1", "2", "ab1", "5".
std::string EncodeReply(const ReplyScript& reply)
{
    std::string out;
    putText(out, reply.kind);
    putNumber(out, reply.texts.size());
    for (const std::string& text : reply.texts)
        putText(out, text);
    putNumber(out, reply.numbers.size());
    for (uint64_t number : reply.numbers)
        putNumber(out, number);
    return out;
}

ReplyScript DecodeReply(const std::string& wire)
{
    Reader in(wire);
    ReplyScript reply;
    reply.kind = in.text();
    // Nothing is reserved from the count: one that is too large throws when the bytes run out.
    for (uint64_t count = in.number(); count > 0; --count)
        reply.texts.push_back(in.text());
    for (uint64_t count = in.number(); count > 0; --count)
        reply.numbers.push_back(in.number());
    in.expectEnd();
    return reply;
}

std::string EncodeRequests(const std::vector<httpfixture::RecordedRequest>& requests)
{
    std::string out;
    putNumber(out, requests.size());
    for (const httpfixture::RecordedRequest& request : requests) {
        putText(out, request.method);
        putText(out, request.path);
        putText(out, request.query);
        putNumber(out, request.headers.size());
        for (const auto& header : request.headers) {
            putText(out, header.first);
            putText(out, header.second);
        }
    }
    return out;
}

std::vector<httpfixture::RecordedRequest> DecodeRequests(const std::string& wire)
{
    Reader in(wire);
    std::vector<httpfixture::RecordedRequest> requests;
    for (uint64_t count = in.number(); count > 0; --count) {
        httpfixture::RecordedRequest request;
        request.method = in.text();
        request.path = in.text();
        request.query = in.text();
        for (uint64_t headers = in.number(); headers > 0; --headers) {
            // Read in a statement of its own: C++ does not fix the order in which arguments are
            // evaluated, so two reads in one call could swap name and value.
            std::string name = in.text();
            request.headers.emplace_back(std::move(name), in.text());
        }
        requests.push_back(std::move(request));
    }
    in.expectEnd();
    return requests;
}

}  // namespace remote_fixture
