# cmake -DQZ_ARCHIVE_KEY=... -DQZ_SCRAMBLE_MASK=... -P CheckBuildKeys.cmake: the configure-time
# check of the build settings on its own, for the tests.
include(${CMAKE_CURRENT_LIST_DIR}/BuildKeyRules.cmake)
qz_check_build_keys("${QZ_ARCHIVE_KEY}" "${QZ_SCRAMBLE_MASK}")
