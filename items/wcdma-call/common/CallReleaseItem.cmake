# The call release libraries: one item source built once per library, the kind chosen by
# KAV_RELEASE_VARIANT (1 WCDMA voice call, 2 HSDPA packet connection), its strings the shared texts of
# CallRelease.tsv beside this file and the library's own strings.tsv (its name).
function(kav_wcdma_release_item lib variant)
  cmake_parse_arguments(ARG "" "" "TESTS;TEST_ITEMS" ${ARGN})
  set(common ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  kav_add_item(${lib} FAMILY wcdma-call SOURCES ${common}/CallRelease.cpp
               STRINGS ${common}/CallRelease.tsv strings.tsv TESTS ${ARG_TESTS} TEST_ITEMS ${ARG_TEST_ITEMS}
               BITMAPS 9001=../../control/common/tester.bmp VERSION 1.0.0.1)
  target_compile_definitions(${lib} PRIVATE KAV_RELEASE_VARIANT=${variant})
  target_include_directories(${lib} PRIVATE ${common})
endfunction()
