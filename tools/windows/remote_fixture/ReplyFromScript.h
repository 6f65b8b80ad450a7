// The scripted reply a wire ReplyScript names, made by httpfixture itself.
#pragma once

#include "Wire.h"
#include "httpfixture/Reply.h"

namespace remote_fixture {

// Throws std::runtime_error for an unknown kind or missing arguments.
httpfixture::Reply ReplyFromScript(const ReplyScript& script);

}  // namespace remote_fixture
