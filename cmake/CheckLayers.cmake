# Fails when a file includes from a layer above its own. Each layer may use those before it
# in this list and none after: run with -DQZ_SOURCE_DIR=<tree> -P CheckLayers.cmake.
set(layers platform engine game presentation program)

if(NOT QZ_SOURCE_DIR)
    message(FATAL_ERROR "QZ_SOURCE_DIR is not set")
endif()

set(offences)
foreach(layer IN LISTS layers)
    list(FIND layers ${layer} own_rank)
    file(GLOB_RECURSE files RELATIVE ${QZ_SOURCE_DIR}
        ${QZ_SOURCE_DIR}/${layer}/*.h ${QZ_SOURCE_DIR}/${layer}/*.hpp
        ${QZ_SOURCE_DIR}/${layer}/*.cpp ${QZ_SOURCE_DIR}/${layer}/*.c)
    foreach(file IN LISTS files)
        file(STRINGS ${QZ_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]*)/.*" "\\1" top "${line}")
            list(FIND layers "${top}" rank)
            if(rank GREATER own_rank)
                string(STRIP "${line}" line)
                list(APPEND offences "${file}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "Includes that climb a layer:\n  ${text}")
endif()
