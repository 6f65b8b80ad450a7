// Scripted responses of the test server. Each one is fixed when it is
// registered and replayed for every request to its path.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace httpfixture {

struct Exchange;  // one response under way, defined by the server

class Reply {
public:
    using Respond = std::function<void(Exchange&)>;

    // Exactly `bytes` (NUL bytes included), with a Content-Length.
    static Reply Body(std::string bytes, int status = 200);
    // Chunked transfer encoding, one chunk per non-empty piece, each piece
    // written to the socket on its own; `gap` is waited between pieces.
    static Reply Chunked(std::vector<std::string> pieces, std::chrono::milliseconds gap = {});
    // Announces `announced` bytes in Content-Length, sends `sent` and
    // closes the connection.
    static Reply CutShort(std::string sent, uint64_t announced);
    // Chunked; closes the connection after the pieces, before the last chunk.
    static Reply ChunkedCutShort(std::vector<std::string> pieces);
    // Exactly `bytes` on the connection, status line and headers included,
    // then the connection closes: for responses httplib would not send.
    static Reply Raw(std::string bytes);
    // A redirect to `location`, a path on this server or an absolute URL.
    static Reply Redirect(std::string location, int status = 302);
    // Sends the headers (announcing one byte more than `sent`) and `sent`,
    // then nothing until `hold` passes or the server stops; then closes.
    static Reply Stall(std::string sent, std::chrono::milliseconds hold);
    // Sends nothing at all until `hold` passes or the server stops; then
    // an empty 200 response.
    static Reply StallBeforeHeaders(std::chrono::milliseconds hold);
    // `bytes` in the Content-Encoding `encoding`: "gzip" and "deflate" (a
    // bare stream) are encoded here, in uncompressed blocks; under any other
    // name `bytes` go as they are.
    static Reply Encoded(std::string encoding, std::string bytes);
    // `bytes` as Body sends them, once `wait` has passed with nothing sent
    // (or the server stops).
    static Reply BodyAfter(std::string bytes, std::chrono::milliseconds wait);
    // `size` bytes of GeneratedByte, produced while they are sent, so any
    // size costs no memory.
    static Reply Generated(uint64_t size);
    // The file at `path`, opened when a request comes and read while it is
    // sent, so any size costs no memory; 404 when it is not a regular file
    // then.
    static Reply File(std::string path);
    // The file at `path` as nginx serves a static file: with an ETag (its
    // time and size) and a Last-Modified date, and a single "bytes=" Range
    // answered with 206 and Content-Range, or with 416 for a start past the
    // end; with If-Range, only when it names the file's ETag or date as
    // sent, the whole file with 200 otherwise. Several ranges get the whole
    // file. Read while it is sent, as File is.
    static Reply StaticFile(std::string path);
    // As StaticFile, but the connection closes once `sent` bytes of the
    // body went out: a transfer cut off midway, after the headers that
    // name its validators.
    static Reply StaticFileCutAfter(std::string path, uint64_t sent);
    // As a server that cannot send a part of `bytes`: 416 to a request with
    // a Range, `bytes` whole with 200 to one without.
    static Reply RangeRefused(std::string bytes);

    explicit Reply(Respond respond) : respond_(std::move(respond)) {}
    void operator()(Exchange& exchange) const { respond_(exchange); }

private:
    Respond respond_;
};

// The byte at `offset` of a generated body.
unsigned char GeneratedByte(uint64_t offset);
// A whole generated body of `size` bytes, for checking small ones.
std::string GeneratedBody(size_t size);

}  // namespace httpfixture
