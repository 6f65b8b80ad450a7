# zstd, the library behind a file's smaller forms (a compressed whole file,
# a patch against an earlier version), the same on both targets:
#   tavro_zstd          the decoder, with dictionary and prefix support and
#                       no legacy formats: what the program links;
#   tavro_zstd_encoder  the compressor, for the tests that make their forms
#                       (and the publisher's tools), never for the program.
# Linux takes Debian's libzstd. Debian builds it for Linux only, so the
# Windows build compiles the same version from its source package, which
# tools/scripts/fetch-source.sh puts into /usr/local/src/zstd once (for
# build-windows.sh and run-windows-tests.sh), as a static library: the
# program still needs only the system's DLLs.
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZSTD REQUIRED IMPORTED_TARGET libzstd)
  add_library(tavro_zstd INTERFACE)
  target_link_libraries(tavro_zstd INTERFACE PkgConfig::LIBZSTD)
  add_library(tavro_zstd_encoder INTERFACE)
  target_link_libraries(tavro_zstd_encoder INTERFACE PkgConfig::LIBZSTD)
  return()
endif()

set(TAVRO_ZSTD_SOURCE /usr/local/src/zstd CACHE PATH "zstd's source package, whose library the Windows build compiles")
if(NOT EXISTS ${TAVRO_ZSTD_SOURCE}/lib/zstd.h)
  message(FATAL_ERROR "No lib/zstd.h in ${TAVRO_ZSTD_SOURCE}, zstd's source package, which the Windows build "
                      "compiles: run tools/scripts/build-windows.sh (as root, on Debian), which fetches it there and "
                      "builds TAVROUpdate.exe, or give -DTAVRO_ZSTD_SOURCE=DIR where it lies")
endif()
enable_language(C)
set(zstd_lib ${TAVRO_ZSTD_SOURCE}/lib)

# The common part serves both halves; the decoder's part is only the
# frame decoder with its dictionaries (no lib/legacy, no lib/dictBuilder).
add_library(tavro_zstd STATIC
  ${zstd_lib}/common/debug.c
  ${zstd_lib}/common/entropy_common.c
  ${zstd_lib}/common/error_private.c
  ${zstd_lib}/common/fse_decompress.c
  ${zstd_lib}/common/pool.c
  ${zstd_lib}/common/threading.c
  ${zstd_lib}/common/xxhash.c
  ${zstd_lib}/common/zstd_common.c
  ${zstd_lib}/decompress/huf_decompress.c
  ${zstd_lib}/decompress/zstd_ddict.c
  ${zstd_lib}/decompress/zstd_decompress.c
  ${zstd_lib}/decompress/zstd_decompress_block.c)
target_include_directories(tavro_zstd SYSTEM PUBLIC ${zstd_lib})
# Single-threaded, without the x86-64 assembly (this is a 32-bit target).
target_compile_definitions(tavro_zstd PUBLIC ZSTD_LEGACY_SUPPORT=0 PRIVATE ZSTD_DISABLE_ASM=1)
# zstd's code follows its own warning rules, not ours.
target_compile_options(tavro_zstd PRIVATE -w)

if(TAVRO_BUILD_TESTS)
  file(GLOB zstd_compress_sources ${zstd_lib}/compress/*.c)
  add_library(tavro_zstd_encoder STATIC ${zstd_compress_sources})
  target_link_libraries(tavro_zstd_encoder PUBLIC tavro_zstd)
  target_compile_definitions(tavro_zstd_encoder PRIVATE ZSTD_DISABLE_ASM=1)
  target_compile_options(tavro_zstd_encoder PRIVATE -w)
endif()
