# Build helpers: module string tables (kav_module_strings) and item plug-ins (kav_add_item).

# Generates the module descriptor of `target` from one or more strings tables (id <TAB> English
# <TAB> German, UTF-8; '#' starts a comment line) and adds it to the target's sources.
# Texts become Windows-1252 in the built table. An id may stand only once in all the tables
# together: a clash fails the build, naming both places.
function(kav_module_strings target)
  cmake_parse_arguments(ARG "" "NAME;VERSION" "STRINGS;BITMAPS" ${ARGN})
  if(NOT ARG_VERSION)
    set(ARG_VERSION "${PROJECT_VERSION}.0")
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_module.cpp)
  set(input_args)
  foreach(table IN LISTS ARG_STRINGS)
    list(APPEND input_args --input ${table})
  endforeach()
  set(bitmap_args)
  foreach(bmp IN LISTS ARG_BITMAPS)
    list(APPEND bitmap_args --bitmap ${bmp})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND kavstrings --name ${ARG_NAME} --version ${ARG_VERSION} ${input_args} --output ${out} ${bitmap_args}
    DEPENDS kavstrings ${ARG_STRINGS}
    COMMENT "Generating string table of ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# kav_add_item(<Lib> FAMILY <family> SOURCES ... STRINGS [../common/Shared.tsv ...] strings.tsv
#              [TESTS test_*.cpp ...] [BITMAPS <id>=<file> ...] [VERSION a.b.c.d])
# Builds <Lib>.so into the program directory with only the entry points and the
# module descriptor visible, and registers its conformance test and unit tests.
# STRINGS takes the library's string tables, relative to its folder: a family's shared
# texts and the library's own, whose ids must not clash.
function(kav_add_item lib)
  cmake_parse_arguments(ARG "" "FAMILY;VERSION" "SOURCES;STRINGS;TESTS;BITMAPS;LIBS" ${ARGN})
  add_library(${lib} MODULE ${ARG_SOURCES})
  set_target_properties(${lib} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${KAV_BIN_DIR})
  target_link_libraries(${lib} PRIVATE KavFunc ${ARG_LIBS})
  target_link_options(${lib} PRIVATE -Wl,-z,defs)
  set(bitmaps)
  foreach(bmp IN LISTS ARG_BITMAPS)
    string(REPLACE "=" ";" parts ${bmp})
    list(GET parts 0 id)
    list(GET parts 1 file)
    get_filename_component(fname ${file} NAME)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${file} ${KAV_BIN_DIR}/res/${lib}/${fname} COPYONLY)
    list(APPEND bitmaps "${id}=res/${lib}/${fname}")
  endforeach()
  set(tables)
  foreach(table IN LISTS ARG_STRINGS)
    get_filename_component(path ${table} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND tables ${path})
  endforeach()
  kav_module_strings(${lib} NAME ${lib} STRINGS ${tables} VERSION ${ARG_VERSION} BITMAPS ${bitmaps})
  set_property(GLOBAL APPEND PROPERTY KAV_ITEM_LIBRARIES ${lib})

  add_test(NAME conformance.${lib} COMMAND kav_conformance $<TARGET_FILE:${lib}>)
  set_tests_properties(conformance.${lib} PROPERTIES LABELS "unit;conformance")

  if(ARG_TESTS)
    add_executable(test_${lib} ${ARG_TESTS})
    target_link_libraries(test_${lib} PRIVATE kav_item_harness GTest::gtest_main GTest::gmock)
    target_compile_definitions(test_${lib} PRIVATE KAV_ITEM_PATH="$<TARGET_FILE:${lib}>")
    set_target_properties(test_${lib} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(test_${lib} ${lib})
    gtest_discover_tests(test_${lib} TEST_PREFIX "${lib}." PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
