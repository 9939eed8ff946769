# The built-in keys: the archive key and the scramble mask of archive directories and save
# files. The runtime and the tools read them alike from one generated header,
# "generated/BuildKeys.h".

set(QZ_ARCHIVE_KEY "Qz8#arcK" CACHE STRING "Archive key: 8 printable ASCII characters")
set(QZ_SCRAMBLE_MASK "0xFF" CACHE STRING
    "Scramble mask of archive directories and save files: 1 to 255 (decimal or 0x hex)")

string(LENGTH "${QZ_ARCHIVE_KEY}" key_length)
if(NOT key_length EQUAL 8 OR NOT QZ_ARCHIVE_KEY MATCHES "^[ -~]+$")
    message(FATAL_ERROR
        "QZ_ARCHIVE_KEY must be 8 printable ASCII characters, not \"${QZ_ARCHIVE_KEY}\"")
endif()
if(NOT QZ_SCRAMBLE_MASK MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)$")
    message(FATAL_ERROR "QZ_SCRAMBLE_MASK must be a number from 1 to 255, not \"${QZ_SCRAMBLE_MASK}\"")
endif()
math(EXPR qz_mask "${QZ_SCRAMBLE_MASK}")
if(qz_mask LESS 1 OR qz_mask GREATER 255)
    # 0 would leave the plain magic at the start of every file.
    message(FATAL_ERROR "QZ_SCRAMBLE_MASK must be from 1 to 255, not ${QZ_SCRAMBLE_MASK}")
endif()

# The key as character escapes, so quotes and backslashes in it need no care.
string(HEX "${QZ_ARCHIVE_KEY}" key_hex)
string(REGEX REPLACE "(..)" "'\\\\x\\1', " QZ_ARCHIVE_KEY_CHARS "${key_hex}")
math(EXPR QZ_SCRAMBLE_MASK_VALUE "${qz_mask}" OUTPUT_FORMAT HEXADECIMAL)

set(QZ_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildKeys.h.in
    ${QZ_GENERATED_INCLUDE_DIR}/generated/BuildKeys.h @ONLY)
include_directories(${QZ_GENERATED_INCLUDE_DIR})
