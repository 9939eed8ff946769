# The built-in keys: the archive key and the scramble mask of archive directories and save
# files. The runtime and the tools read them alike from one generated header,
# "generated/BuildKeys.h".

set(QZ_ARCHIVE_KEY "Qz8#arcK" CACHE STRING "Archive key: 8 printable ASCII characters")
set(QZ_SCRAMBLE_MASK "0xFF" CACHE STRING
    "Scramble mask of archive directories and save files: 1 to 255 (decimal or 0x hex)")

include(${CMAKE_CURRENT_LIST_DIR}/BuildKeyRules.cmake)
qz_check_build_keys("${QZ_ARCHIVE_KEY}" "${QZ_SCRAMBLE_MASK}")

# The key as character escapes, so quotes and backslashes in it need no care.
string(HEX "${QZ_ARCHIVE_KEY}" key_hex)
string(REGEX REPLACE "(..)" "'\\\\x\\1', " QZ_ARCHIVE_KEY_CHARS "${key_hex}")
math(EXPR QZ_SCRAMBLE_MASK_VALUE "${QZ_SCRAMBLE_MASK_NUMBER}" OUTPUT_FORMAT HEXADECIMAL)

set(QZ_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildKeys.h.in
    ${QZ_GENERATED_INCLUDE_DIR}/generated/BuildKeys.h @ONLY)
include_directories(${QZ_GENERATED_INCLUDE_DIR})
