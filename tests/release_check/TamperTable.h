// Releases tampered with on the server or on the way, one row each, for the
// run tests of both targets: each row publishes what the test server sends
// (the version reply at the endpoint, the list at /list.ini, files under
// /files/) and says how a program ends with the test publisher's key built
// in and without a key. With the key only the good release installs;
// without one, a list's signature, expiry and version are not asked for,
// but every size and hash it names is still checked.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "httpfixture/Server.h"
#include "update_list/SigningKey.h"

namespace tamper {

// The version recorded before each row, and the one the reply offers.
constexpr char kInstalledVersion[] = "2.0.0.4";
constexpr char kOfferedVersion[] = "2.0.1.0";

// The size of the rows' large file: a client hashes a file this large
// behind its transfer, from where it is stored, not as its bytes pass.
constexpr size_t kLargeFileBytes = 5 * 1024 * 1024 + 3;

struct File {
    std::string name;
    std::string bytes;
};

struct Setting {
    httpfixture::Server& server;
    // The good release, the setup program its last file.
    std::vector<File> release;
    const update_list::SigningKey& publisher;
    const update_list::SigningKey& stranger;
};

// Installs: the done state; Refused: the refusal, and nothing installed.
enum class Outcome { Installs, Refused };

struct Row {
    const char* name;
    std::function<void(const Setting&)> publish;
    Outcome withKey;
    Outcome withoutKey;
};

// The good release first.
std::vector<Row> Rows();

}  // namespace tamper
