// The texts the main dialog sets itself, as GBK bytes.
#pragma once

namespace text {

constexpr char kServerName[] = "\xB7\xFE\xCE\xF1\xC6\xF7" "1\xBA\xC5(\xC4\xAC\xC8\xCF)";  // 服务器1号(默认)
constexpr char kRunningCaption[] = "\xD5\xFD\xD4\xDA\xB8\xFC\xD0\xC2";              // 正在更新

}  // namespace text
