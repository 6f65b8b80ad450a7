# The configure-time check of UPDATE_PUBLIC_KEY, run over KEYS as a build
# runs it: stops as the configuration would, or when the keys it passes on
# are not EXPECTED.
include(${CMAKE_CURRENT_LIST_DIR}/../../release/PublicKeyCheck.cmake)
tavro_check_public_keys(UPDATE_PUBLIC_KEY "${KEYS}" keys)
if(NOT keys STREQUAL "${EXPECTED}")
  message(FATAL_ERROR "passed on [${keys}], not [${EXPECTED}]")
endif()
