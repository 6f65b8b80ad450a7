#include "SystemRandom.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

bool SystemRandomNumber(uint32_t& number)
{
    unsigned char bytes[sizeof number];
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t count = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        got += static_cast<size_t>(count);
    }
    std::memcpy(&number, bytes, sizeof number);
    return true;
}
