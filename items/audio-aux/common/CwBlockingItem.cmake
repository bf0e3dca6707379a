# The out-of-band blocking libraries: one item source built once per library, the generator chosen by
# KAV_CWBLOCKING_VARIANT (1 the CW generator "Rilon", 2 the signal generator "Genix"), its strings the receiver
# frame's, the pair's CwBlocking.tsv beside this file and the library's own strings.tsv.
function(kav_cw_blocking_item lib variant)
  cmake_parse_arguments(ARG "" "" "TESTS;TEST_ITEMS" ${ARGN})
  set(common ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  kav_add_item(${lib} FAMILY audio-aux SOURCES ${common}/CwBlocking.cpp
               STRINGS ${common}/Rx3g.tsv ${common}/CwBlocking.tsv strings.tsv TESTS ${ARG_TESTS}
               TEST_ITEMS ${ARG_TEST_ITEMS} LIBS KavRx3gCommon TEST_LIBS KavRx3gCommon
               BITMAPS 21000=../common/Generator.bmp VERSION 1.0.0.1)
  target_compile_definitions(${lib} PRIVATE KAV_CWBLOCKING_VARIANT=${variant})
endfunction()
