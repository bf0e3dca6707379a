# Build helpers: module string tables (kav_module_strings), the headers of named string ids (kav_string_ids) and
# item plug-ins (kav_add_item).

# The headers of named string ids that kavstrings writes into `dir` for `tables` (one <table>.ids.h each).
function(kav_ids_headers out dir)
  set(headers)
  foreach(table IN LISTS ARGN)
    get_filename_component(base ${table} NAME_WLE)
    list(APPEND headers ${dir}/${base}.ids.h)
  endforeach()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# Generates the module descriptor of `target` from one or more strings tables and adds it to the target's sources.
# A table's row is id <TAB> name <TAB> English <TAB> German, or id <TAB> English <TAB> German for an id without a
# name (UTF-8; '#' starts a comment line). Texts become Windows-1252 in the built table. An id and a name may
# stand only once in all the tables together: a clash fails the build, naming both places. A German column of just
# \0 holds an empty German text; an empty column is a text not translated, shown in English. With IDS_DIR, the
# header of each table's named ids (<table>.ids.h: one `constexpr int NAME = id;` each) is written there too.
# With TRACE, the library writes "<TRACE>.DLL Initializing!" to the debugger trace when it is loaded and
# "<TRACE>.DLL Terminating!" when it is unloaded.
function(kav_module_strings target)
  cmake_parse_arguments(ARG "" "NAME;VERSION;IDS_DIR;TRACE" "STRINGS;BITMAPS" ${ARGN})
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
  set(trace_args)
  if(ARG_TRACE)
    set(trace_args --trace ${ARG_TRACE})
  endif()
  set(headers)
  set(ids_args)
  if(ARG_IDS_DIR)
    file(MAKE_DIRECTORY ${ARG_IDS_DIR})
    kav_ids_headers(headers ${ARG_IDS_DIR} ${ARG_STRINGS})
    set(ids_args --ids-dir ${ARG_IDS_DIR})
  endif()
  add_custom_command(
    OUTPUT ${out} ${headers}
    COMMAND kavstrings --name ${ARG_NAME} --version ${ARG_VERSION} ${input_args} --output ${out} ${ids_args}
            ${bitmap_args} ${trace_args}
    DEPENDS kavstrings ${ARG_STRINGS}
    COMMENT "Generating string table of ${ARG_NAME}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out} ${headers})
endfunction()

# kav_string_ids(<target> STRINGS <tables>...)
# For a library that uses string tables without being a module itself (a family's common library whose code
# shares a table with the items that link it): the headers of the tables' named ids, on the include path of the
# target and of whatever links it. An item that includes the same table's header from its own ItemStrings.h
# too gets each constant once.
function(kav_string_ids target)
  cmake_parse_arguments(ARG "" "" "STRINGS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_string_ids)
  file(MAKE_DIRECTORY ${dir})
  set(tables)
  set(input_args)
  foreach(table IN LISTS ARG_STRINGS)
    get_filename_component(path ${table} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND tables ${path})
    list(APPEND input_args --input ${path})
  endforeach()
  kav_ids_headers(headers ${dir} ${tables})
  add_custom_command(
    OUTPUT ${headers}
    COMMAND kavstrings ${input_args} --ids-dir ${dir}
    DEPENDS kavstrings ${tables}
    COMMENT "Generating string ids of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${headers})
  target_include_directories(${target} PUBLIC ${dir})
endfunction()

# The item sources share one precompiled header of the kit: most of their compile time is spent parsing it. Its owner is
# compiled as the plug-ins are (position-independent, hidden visibility); the generated module descriptors include
# too little to gain from it and compile without.
function(kav_item_pch_owner)
  set(source ${CMAKE_BINARY_DIR}/kav_item_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Owner of the precompiled header of the plug-ins' sources.\n")
  endif()
  add_library(kav_item_pch OBJECT ${source})
  set_target_properties(kav_item_pch PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(kav_item_pch PRIVATE KavFunc)
  target_precompile_headers(kav_item_pch PRIVATE <cstdint> <cstring> <string> <vector> [["kav/ItemKit.h"]]
                            [["kav/ItemSteps.h"]] [["kav/ResultLines.h"]] [["kav/DialogModel.h"]] [["kav/Dialogs.h"]])
endfunction()
kav_item_pch_owner()

# kav_add_item(<Lib> FAMILY <family> SOURCES ... STRINGS [../common/Shared.tsv ...] strings.tsv
#              [TESTS test_*.cpp ...] [TEST_ITEMS <Lib> ...] [TEST_LIBS <lib> ...] [LIBS <lib> ...]
#              [BITMAPS <id>=<file> ...] [VERSION a.b.c.d] [TRACE_NAME <name>])
# Builds <Lib>.so into the program directory with only the entry points and the module descriptor visible, and
# registers its conformance test and unit tests, labelled family:<family>. The library must live in
# items/<family>/<Lib>/. Loading and unloading it is traced under its file name in upper case, or as TRACE_NAME
# spells it.
# STRINGS takes the library's string tables, relative to its folder: a family's shared texts and the library's
# own, whose ids and names must not clash. The named ids of all of them come in through "ItemStrings.h", on the
# include path of the library and of its tests.
# TESTS are the unit tests' sources; they find the library through kav::test::Item() (ItemTestKit.h). A test that
# loads other libraries names them in TEST_ITEMS: they are built before it runs, and kav::test::TestItemPath()
# gives their paths. TEST_LIBS are linked into the tests besides the harness (e.g. a family's common library).
function(kav_add_item lib)
  cmake_parse_arguments(ARG "" "FAMILY;VERSION;TRACE_NAME" "SOURCES;STRINGS;TESTS;TEST_ITEMS;TEST_LIBS;BITMAPS;LIBS"
                        ${ARGN})
  if(NOT ARG_FAMILY)
    message(FATAL_ERROR "kav_add_item(${lib}): FAMILY is missing")
  endif()
  set(home ${CMAKE_SOURCE_DIR}/items/${ARG_FAMILY}/${lib})
  if(NOT CMAKE_CURRENT_SOURCE_DIR STREQUAL home)
    file(RELATIVE_PATH here ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    message(FATAL_ERROR "kav_add_item(${lib} FAMILY ${ARG_FAMILY}): the library lives in ${here}, "
                        "but a library of family ${ARG_FAMILY} belongs in items/${ARG_FAMILY}/${lib}")
  endif()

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
  set(ids_dir ${CMAKE_CURRENT_BINARY_DIR}/${lib}_string_ids)
  set(trace ${ARG_TRACE_NAME})
  if(NOT trace)
    string(TOUPPER ${lib} trace)
  endif()
  kav_module_strings(${lib} NAME ${lib} STRINGS ${tables} VERSION ${ARG_VERSION} BITMAPS ${bitmaps}
                     IDS_DIR ${ids_dir} TRACE ${trace})
  kav_ids_headers(headers ${ids_dir} ${tables})
  set(includes)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    string(APPEND includes "#include \"${name}\"\n")
  endforeach()
  file(GENERATE OUTPUT ${ids_dir}/ItemStrings.h CONTENT
       "// Generated by kav_add_item: the named string ids of ${lib}'s tables; do not edit.\n#pragma once\n${includes}")
  target_include_directories(${lib} PRIVATE ${ids_dir})
  # For code outside the library that reads its block headers (they may name its string ids).
  set_target_properties(${lib} PROPERTIES KAV_IDS_DIR ${ids_dir})
  target_precompile_headers(${lib} REUSE_FROM kav_item_pch)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${lib}_module.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  target_compile_options(${lib} PRIVATE -Werror=invalid-pch)
  set_property(GLOBAL APPEND PROPERTY KAV_ITEM_LIBRARIES ${lib})

  if(NOT KAV_BUILD_TESTS)
    return()
  endif()
  set(labels "unit;family:${ARG_FAMILY}")
  set(rules_filter)
  if(NOT KAV_CONFORMANCE_RULES)
    set(rules_filter "--gtest_filter=-ConformanceRules.*:ConformanceVerdictsAndWaits.OneUnreadAnswerInAGoodRunNeitherPassesNorShows")
  endif()
  add_test(NAME conformance.${lib} COMMAND kav_conformance $<TARGET_FILE:${lib}> --trace-name ${trace} ${rules_filter})
  set_tests_properties(conformance.${lib} PROPERTIES LABELS "${labels};conformance" TIMEOUT ${KAV_TEST_TIMEOUT})

  if(ARG_TESTS AND KAV_ITEM_TESTS)
    # The paths of the libraries the tests load, in a source of their own (see ItemTestKit.h).
    set(paths ${CMAKE_CURRENT_BINARY_DIR}/test_${lib}_items.cpp)
    set(known "    {\"${lib}\", \"$<TARGET_FILE:${lib}>\"},\n")
    foreach(other IN LISTS ARG_TEST_ITEMS)
      string(APPEND known "    {\"${other}\", \"$<TARGET_FILE:${other}>\"},\n")
    endforeach()
    file(GENERATE OUTPUT ${paths} CONTENT "// Generated by kav_add_item: where test_${lib} finds the libraries it loads; do not edit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kav::test {

extern const char* const kItemUnderTestPath;
const char* const kItemUnderTestPath = \"$<TARGET_FILE:${lib}>\";

const char* TestItemPath(const char* lib) {
  static const struct {
    const char* name;
    const char* path;
  } known[] = {
${known}  };
  for (const auto& k : known)
    if (std::strcmp(lib, k.name) == 0) return k.path;
  std::fprintf(stderr, \"%s is not among the libraries test_${lib} loads (TEST_ITEMS of kav_add_item)\\n\", lib);
  std::abort();
}

}  // namespace kav::test
")
    add_executable(test_${lib} ${ARG_TESTS} ${paths})
    target_link_libraries(test_${lib} PRIVATE kav_item_harness GTest::gtest_main GTest::gmock ${ARG_TEST_LIBS})
    target_include_directories(test_${lib} PRIVATE ${ids_dir})
    kav_test_executable(test_${lib} SKIP_PCH ${paths})
    add_dependencies(test_${lib} ${lib} ${ARG_TEST_ITEMS})
    kav_discover_tests(test_${lib} TEST_PREFIX "${lib}." LABELS ${labels})
  endif()
endfunction()
