/*
 * Turns a ReplyScript, plain data that can cross the wire, into the httpfixture::Reply it names.
 * The kind is compared with the known names in turn, and the match calls the Reply function of
 * that name with arguments taken by position from the script's texts and numbers. The helpers
 * check each index first, so a script with too few arguments throws and names its kind instead of
 * reading past a vector.
 */
#include "ReplyFromScript.h"

namespace remote_fixture {

namespace {

const std::string& text(const ReplyScript& script, size_t index)
{
    if (index >= script.texts.size())
        throw std::runtime_error("reply " + script.kind + " lacks a text");
    return script.texts[index];
}

uint64_t number(const ReplyScript& script, size_t index)
{
    if (index >= script.numbers.size())
        throw std::runtime_error("reply " + script.kind + " lacks a number");
    return script.numbers[index];
}

std::chrono::milliseconds milliseconds(const ReplyScript& script, size_t index)
{
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(number(script, index)));
}

}  // namespace

httpfixture::Reply ReplyFromScript(const ReplyScript& script)
{
    using httpfixture::Reply;
    if (script.kind == "Body")
        return Reply::Body(text(script, 0), static_cast<int>(number(script, 0)));
    // The whole list of texts goes in unchecked, even an empty one; only the number is required.
    if (script.kind == "Chunked")
        return Reply::Chunked(script.texts, milliseconds(script, 0));
    if (script.kind == "CutShort")
        return Reply::CutShort(text(script, 0), number(script, 0));
    if (script.kind == "ChunkedCutShort")
        return Reply::ChunkedCutShort(script.texts);
    if (script.kind == "Redirect")
        return Reply::Redirect(text(script, 0), static_cast<int>(number(script, 0)));
    if (script.kind == "Stall")
        return Reply::Stall(text(script, 0), milliseconds(script, 0));
    if (script.kind == "StallBeforeHeaders")
        return Reply::StallBeforeHeaders(milliseconds(script, 0));
    if (script.kind == "Generated")
        return Reply::Generated(number(script, 0));
    // Kinds match exactly, case included, so "body" ends here.
    throw std::runtime_error("unknown reply " + script.kind);
}

}  // namespace remote_fixture
