/*
 * Builds each scripted reply as a function that captures its data and fills in the httplib
 * response when a request comes. Fixed bodies are set in the handler itself, while chunked, cut,
 * stalled and generated ones install a content provider that httplib calls later to produce the
 * body. A provider that returns false makes httplib drop the connection, which is how the broken
 * transfers are made. Waits go through the exchange's stop signal, so a stopping server need not
 * sit them out.
 */
#include "httpfixture/Reply.h"

#include "Exchange.h"
#include "GeneratedBody.h"
#include "StoredEncoding.h"

#include <algorithm>

namespace httpfixture {

namespace {

constexpr const char* kContentType = "application/octet-stream";

}  // namespace

// Content providers run after the handler has returned, so they capture
// their data by value and the stop signal by pointer.

Reply Reply::Body(std::string bytes, int status)
{
    return Reply([bytes = std::move(bytes), status](Exchange& exchange) {
        // Whatever a Range asks: httplib would otherwise send a part.
        const_cast<httplib::Request&>(exchange.request).ranges.clear();
        exchange.response.status = status;
        exchange.response.set_content(bytes, kContentType);
    });
}

Reply Reply::Chunked(std::vector<std::string> pieces, std::chrono::milliseconds gap)
{
    return Reply([pieces = std::move(pieces), gap](Exchange& exchange) {
        StopSignal* stop = &exchange.stop;
        exchange.response.set_chunked_content_provider(
            kContentType, [pieces, gap, stop](size_t, httplib::DataSink& sink) {
                // One call sends the whole body, so first and the position in pieces need not
                // outlive it.
                bool first = true;
                for (const std::string& piece : pieces) {
                    if (piece.empty())
                        continue;  // an empty chunk would end the body
                    if (!first && gap.count() > 0 && stop->WaitFor(gap))
                        return false;
                    first = false;
                    if (!sink.write(piece.data(), piece.size()))
                        return false;
                }
                // Writes the closing chunk; the early returns above skip it, so the client can
                // tell that the body is incomplete.
                sink.done();
                return true;
            });
    });
}

Reply Reply::CutShort(std::string sent, uint64_t announced)
{
    return Reply([sent = std::move(sent), announced](Exchange& exchange) {
        exchange.response.set_content_provider(
            announced, kContentType, [sent](size_t offset, size_t, httplib::DataSink& sink) {
                // With "abc" sent and 10 announced, the client gets 3 bytes and then a closed
                // connection.
                if (offset == 0 && !sent.empty())
                    sink.write(sent.data(), sent.size());
                return false;  // closes the connection
            });
    });
}

Reply Reply::ChunkedCutShort(std::vector<std::string> pieces)
{
    return Reply([pieces = std::move(pieces)](Exchange& exchange) {
        exchange.response.set_chunked_content_provider(kContentType, [pieces](size_t, httplib::DataSink& sink) {
            for (const std::string& piece : pieces)
                if (!piece.empty() && !sink.write(piece.data(), piece.size()))
                    break;
            return false;  // closes the connection before the last chunk
        });
    });
}

Reply Reply::Raw(std::string bytes)
{
    // Writes to the socket at once, inside the handler. Connection::write then fails, so the
    // response httplib would add never follows these bytes.
    return Reply([bytes = std::move(bytes)](Exchange& exchange) { exchange.connection.SendRaw(bytes); });
}

Reply Reply::Redirect(std::string location, int status)
{
    return Reply([location = std::move(location), status](Exchange& exchange) {
        exchange.response.set_redirect(location, status);
    });
}

Reply Reply::Stall(std::string sent, std::chrono::milliseconds hold)
{
    return Reply([sent = std::move(sent), hold](Exchange& exchange) {
        StopSignal* stop = &exchange.stop;
        exchange.response.set_content_provider(
            sent.size() + 1, kContentType, [sent, hold, stop](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0 && !sent.empty())
                    sink.write(sent.data(), sent.size());
                stop->WaitFor(hold);
                return false;
            });
    });
}

Reply Reply::StallBeforeHeaders(std::chrono::milliseconds hold)
{
    return Reply([hold](Exchange& exchange) {
        // Blocks the handler itself, since httplib writes the status line and headers only after
        // it returns.
        exchange.stop.WaitFor(hold);
        exchange.response.set_content("", kContentType);
    });
}

Reply Reply::Encoded(std::string encoding, std::string bytes)
{
    // Encoded once, when the reply is made, so each request gets the same bytes.
    const std::string sent = encoding == "gzip" ? GzipStored(bytes) : encoding == "deflate" ? DeflateStored(bytes) : bytes;
    return Reply([encoding = std::move(encoding), sent](Exchange& exchange) {
        exchange.response.set_header("Content-Encoding", encoding);
        exchange.response.set_content(sent, kContentType);
    });
}

Reply Reply::BodyAfter(std::string bytes, std::chrono::milliseconds wait)
{
    return Reply([bytes = std::move(bytes), wait](Exchange& exchange) {
        exchange.stop.WaitFor(wait);
        exchange.response.set_content(bytes, kContentType);
    });
}

Reply Reply::Generated(uint64_t size)
{
    return Reply([size](Exchange& exchange) {
        exchange.response.set_content_provider(
            size, kContentType, [](size_t offset, size_t length, httplib::DataSink& sink) {
                // httplib calls again with a higher offset until size bytes are out. The pattern
                // repeats every 251 bytes and is one period longer than a block, so a full block
                // can start at any phase: offset 1000 starts at 247.
                return sink.write(GeneratedBlockAt(offset), std::min(length, kGeneratedBlockSize));
            });
    });
}

}  // namespace httpfixture
