# The FER libraries: one item source built once per library, the item chosen by KAV_FER_VARIANT (1 cdma2000 FER
# test, 2 IS-95 FER test, 3 cdma2000 FER search), its strings the shared texts beside this file and the library's own.
function(kav_fer_item lib variant)
  cmake_parse_arguments(ARG "" "BITMAP" "STRINGS;TESTS;TEST_ITEMS" ${ARGN})
  set(common ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  list(TRANSFORM ARG_STRINGS PREPEND ${common}/)
  kav_add_item(${lib} FAMILY cdma-meas SOURCES ${common}/FerItem.cpp STRINGS ${common}/FerItem.tsv ${ARG_STRINGS}
               strings.tsv TESTS ${ARG_TESTS} TEST_ITEMS ${ARG_TEST_ITEMS} LIBS KavCdmaMeasCommon
               TEST_LIBS KavCdmaMeasCommon BITMAPS ${ARG_BITMAP}=../../cdma-call/common/CdmaCall.bmp)
  target_compile_definitions(${lib} PRIVATE KAV_FER_VARIANT=${variant})
  target_include_directories(${lib} PRIVATE ${common})
endfunction()
