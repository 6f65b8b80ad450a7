include_guard(GLOBAL)

# Key pairs for tests only, never for a release: their private halves are
# public in this repository. The publisher's signs the tests' releases; the
# successor's is the publisher's next key, which a key rotation moves to;
# the stranger's stands for anyone else.
set(TAVRO_TEST_KEYS ${CMAKE_CURRENT_LIST_DIR})
file(STRINGS ${TAVRO_TEST_KEYS}/test-only-publisher.pub TAVRO_TEST_PUBLISHER_KEY LIMIT_COUNT 1)
file(STRINGS ${TAVRO_TEST_KEYS}/test-only-successor.pub TAVRO_TEST_SUCCESSOR_KEY LIMIT_COUNT 1)
file(STRINGS ${TAVRO_TEST_KEYS}/test-only-stranger.pub TAVRO_TEST_STRANGER_KEY LIMIT_COUNT 1)

# tavro_use_test_keys(TARGET): the keys' texts and files as macros.
function(tavro_use_test_keys target)
  target_compile_definitions(${target} PRIVATE
    "TAVRO_TEST_PUBLISHER_KEY=\"${TAVRO_TEST_PUBLISHER_KEY}\""
    "TAVRO_TEST_SUCCESSOR_KEY=\"${TAVRO_TEST_SUCCESSOR_KEY}\""
    "TAVRO_TEST_STRANGER_KEY=\"${TAVRO_TEST_STRANGER_KEY}\""
    "TAVRO_TEST_PUBLISHER_PEM=\"${TAVRO_TEST_KEYS}/test-only-publisher.pem\""
    "TAVRO_TEST_SUCCESSOR_PEM=\"${TAVRO_TEST_KEYS}/test-only-successor.pem\""
    "TAVRO_TEST_STRANGER_PEM=\"${TAVRO_TEST_KEYS}/test-only-stranger.pem\"")
endfunction()
