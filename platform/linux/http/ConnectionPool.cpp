#include "ConnectionPool.h"

#include <mutex>

namespace wininet {

namespace {

// One lock for each kind of data a share may hold.
std::mutex locks[CURL_LOCK_DATA_LAST];

void Lock(CURL*, curl_lock_data data, curl_lock_access, void*) { locks[data].lock(); }
void Unlock(CURL*, curl_lock_data data, void*) { locks[data].unlock(); }

}  // namespace

CURLSH* ConnectionPool()
{
    // Never cleaned up: a request may still use it while the process ends.
    static CURLSH* const pool = [] {
        CURLSH* share = curl_share_init();
        if (share != nullptr) {
            curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Lock);
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Unlock);
            curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        }
        return share;
    }();
    return pool;
}

}  // namespace wininet
