// The shell's path lists: zero-terminated paths, the last one followed by a
// second zero, in a fixed buffer of 256 bytes.
#pragma once

constexpr int kPathListSize = 256;

// Fills `list` (zeroed first) with one path, `first` followed by `second`.
// False, with `list` left empty, when the path would not leave room for the
// two closing zeros.
bool FillPathList(char (&list)[kPathListSize], const char* first, const char* second);
