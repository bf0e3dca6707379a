# The band scan libraries: one item source built once per library, the library's channel sets chosen by
# KAV_BANDSCAN_VARIANT (1 GSM, 2 CDMA, 3 WCDMA), its strings the shared texts of BandScan.tsv beside
# this file and the library's own strings.tsv. The dialog's tester picture is the one the control items show.
function(kav_bandscan_item lib variant)
  cmake_parse_arguments(ARG "" "" "TESTS;TEST_ITEMS" ${ARGN})
  set(common ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  kav_add_item(${lib} FAMILY bandscan SOURCES ${common}/BandScanItem.cpp STRINGS ${common}/BandScan.tsv strings.tsv
               BITMAPS 7001=../../control/common/tester.bmp TESTS ${ARG_TESTS} TEST_ITEMS ${ARG_TEST_ITEMS})
  target_compile_definitions(${lib} PRIVATE KAV_BANDSCAN_VARIANT=${variant})
  target_include_directories(${lib} PRIVATE ${common})
endfunction()
