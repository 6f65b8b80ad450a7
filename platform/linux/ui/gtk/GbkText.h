// The dialogs' texts are GBK bytes (code page 936); GTK shows UTF-8.
#pragma once

#include <string>

// `gbk` as UTF-8; a byte that starts no GBK character becomes U+FFFD.
std::string GbkToUtf8(const std::string& gbk);
// The text as a label shows it: each "&" that marks the next character as
// the mnemonic is dropped, "&&" stands for one "&".
std::string WithoutMnemonicMarks(const std::string& text);
