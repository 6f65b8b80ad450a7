/*
 * Compresses a list in memory and hands both forms to PlaceText; the gzipped bytes are complete
 * before the first is written, so a zlib failure leaves the target as it was.
 */
#include "PlacedList.h"

#include "PlacedFile.h"

#include <stdexcept>
#include <zlib.h>

namespace release_server {

std::string Gzipped(const std::string& text)
{
    z_stream stream = {};
    // 15 bits of window, and 16 more for a gzip header and trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error(std::string("cannot gzip a list: ") + (stream.msg ? stream.msg : "deflateInit2 failed"));
    // deflateBound gives the most this stream can need for the text, so the single deflate with
    // Z_FINISH has room to end.
    std::string gzipped(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(gzipped.data());
    stream.avail_out = static_cast<uInt>(gzipped.size());
    const int result = deflate(&stream, Z_FINISH);
    gzipped.resize(stream.total_out);
    // Released before the result is checked, so that the throw below leaks no zlib memory.
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("cannot gzip a list: deflate returned " + std::to_string(result));
    return gzipped;
}

void PlaceList(const std::filesystem::path& target, const std::string& text)
{
    PlaceText(target.string() + ".gz", Gzipped(text));
    PlaceText(target, text);
}

}  // namespace release_server
