# qz_check_build_keys(key mask): stops with an error unless key is 8 printable ASCII characters
# and mask a number from 1 to 255; sets QZ_SCRAMBLE_MASK_NUMBER to the mask's value.
function(qz_check_build_keys key mask)
    string(LENGTH "${key}" key_length)
    if(NOT key_length EQUAL 8 OR NOT key MATCHES "^[ -~]+$")
        message(FATAL_ERROR "QZ_ARCHIVE_KEY must be 8 printable ASCII characters, not \"${key}\"")
    endif()
    if(NOT mask MATCHES "^(0[xX][0-9a-fA-F]+|[0-9]+)$")
        message(FATAL_ERROR "QZ_SCRAMBLE_MASK must be a number from 1 to 255, not \"${mask}\"")
    endif()
    math(EXPR value "${mask}")
    if(value LESS 1 OR value GREATER 255)
        # 0 would leave the plain magic at the start of every file.
        message(FATAL_ERROR "QZ_SCRAMBLE_MASK must be from 1 to 255, not ${mask}")
    endif()
    set(QZ_SCRAMBLE_MASK_NUMBER ${value} PARENT_SCOPE)
endfunction()
