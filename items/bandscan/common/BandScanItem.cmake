# The band scan libraries: one item source built once per library, the library's channel sets chosen by
# KAV_BANDSCAN_VARIANT (1 GSM, 2 CDMA, 3 WCDMA), its string table the shared texts of BandScan.tsv beside
# this file followed by the library's own strings.tsv.
function(kav_bandscan_item lib variant)
  cmake_parse_arguments(ARG "" "" "TESTS" ${ARGN})
  set(common ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(READ ${common}/BandScan.tsv shared_text)
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/strings.tsv own_text)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/strings.tsv CONTENT "${shared_text}${own_text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${common}/BandScan.tsv
                                                                 ${CMAKE_CURRENT_SOURCE_DIR}/strings.tsv)
  file(RELATIVE_PATH table ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/strings.tsv)
  kav_add_item(${lib} FAMILY bandscan SOURCES ${common}/BandScanItem.cpp STRINGS ${table} TESTS ${ARG_TESTS}
               LIBS KavControlCommon)
  target_compile_definitions(${lib} PRIVATE KAV_BANDSCAN_VARIANT=${variant})
  target_include_directories(${lib} PRIVATE ${common})
endfunction()
