/*
 * Makes the httpfixture::Reply that a ReplySpec describes by its kind, texts and numbers. One
 * chain of exact comparisons picks the Reply function, and the small helpers fetch its arguments
 * by index, throwing std::runtime_error when one is absent. Nothing is kept between calls.
 */
#include "ReplyFromSpec.h"

namespace remote_fixture {

namespace {

const std::string& text(const ReplySpec& spec, size_t index)
{
    if (index >= spec.texts.size())
        throw std::runtime_error("reply " + spec.kind + " lacks a text");
    return spec.texts[index];
}

uint64_t number(const ReplySpec& spec, size_t index)
{
    if (index >= spec.numbers.size())
        throw std::runtime_error("reply " + spec.kind + " lacks a number");
    return spec.numbers[index];
}

std::chrono::milliseconds milliseconds(const ReplySpec& spec, size_t index)
{
    // The count arrives unsigned and is cast to the signed type std::chrono counts in, as
    // brace-free construction from uint64_t would leave that conversion unstated.
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(number(spec, index)));
}

}  // namespace

httpfixture::Reply ReplyFromSpec(const ReplySpec& spec)
{
    using httpfixture::Reply;
    if (spec.kind == "Body")
        return Reply::Body(text(spec, 0), static_cast<int>(number(spec, 0)));
    if (spec.kind == "Chunked")
        return Reply::Chunked(spec.texts, milliseconds(spec, 0));
    // The same index 0 is used for both arguments because texts and numbers are counted apart.
    if (spec.kind == "CutShort")
        return Reply::CutShort(text(spec, 0), number(spec, 0));
    if (spec.kind == "ChunkedCutShort")
        return Reply::ChunkedCutShort(spec.texts);
    if (spec.kind == "Redirect")
        return Reply::Redirect(text(spec, 0), static_cast<int>(number(spec, 0)));
    if (spec.kind == "Stall")
        return Reply::Stall(text(spec, 0), milliseconds(spec, 0));
    if (spec.kind == "StallBeforeHeaders")
        return Reply::StallBeforeHeaders(milliseconds(spec, 0));
    if (spec.kind == "Generated")
        return Reply::Generated(number(spec, 0));
    throw std::runtime_error("unknown reply " + spec.kind);
}

}  // namespace remote_fixture
