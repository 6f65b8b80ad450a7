# tavro_check_public_keys(NAME KEYS OUT): stops the configuration unless
# each key of KEYS, white space between them, could be a public key: base64
# of the uncompressed P-256 point, 65 bytes beginning with 0x04, so 88
# characters: "B", one of A-P, 84 more, one whose last two bits are zero,
# and "=". Whether the point lies on the curve only the platform can tell:
# a program built with one that does not refuses every release. OUT is set
# to the keys with one space between them, empty for none.
function(tavro_check_public_keys name keys out)
  string(REGEX MATCHALL "[^ \t\r\n]+" each "${keys}")
  foreach(key IN LISTS each)
    string(LENGTH "${key}" length)
    if(NOT length EQUAL 88 OR NOT key MATCHES "^B[A-P][A-Za-z0-9+/]*[AEIMQUYcgkosw048]=$")
      message(FATAL_ERROR "${name}: \"${key}\" is no public key: base64 of an uncompressed P-256 point "
                          "has 88 characters, begins with \"B\" and ends with \"=\"; two keys are separated "
                          "by a space. Print a key with: tavro-release-server --sign-key FILE --print-public-key")
    endif()
  endforeach()
  list(JOIN each " " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
