# Test executables: their own objects compiled for a short build, all with one precompiled header.

# The compile options of the tests' own sources. The code under test is built as it ships (the item tests load
# the real plug-ins); the tests' own objects are compiled without optimisation and with line tables only, which
# more than halves their compile time. The shared precompiled header is built with the same options.
set(KAV_TEST_COMPILE_OPTIONS "-O0;-g1" CACHE STRING "Compile options of the test executables' own sources")

# Every test has a time-out, so that a wait that never ends fails its test instead of holding up the whole run. The
# sanitizer builds run several times slower.
if(KAV_SANITIZE)
  set(kav_default_test_timeout 900)
else()
  set(kav_default_test_timeout 300)
endif()
set(KAV_TEST_TIMEOUT ${kav_default_test_timeout} CACHE STRING "Seconds a test may run before CTest ends it as failed")

# The gold linker links a test in half the time of the default one, where the compiler can use it.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold KAV_HAVE_GOLD)

# kav_test_executable(<target> [PCH_HEADERS <header>...] [SKIP_PCH <source>...])
# Puts a test executable into the tests folder and compiles its sources with the tests' options and the shared
# precompiled header. PCH_HEADERS makes <target> the owner of that header (one per build tree, made by the item
# harness); every other test reuses it. A header that does not fit a source's options is an error
# (-Werror=invalid-pch), never a silent parse of the whole header set. SKIP_PCH sources compile without it.
function(kav_test_executable target)
  cmake_parse_arguments(ARG "" "" "PCH_HEADERS;SKIP_PCH" ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${target} PRIVATE ${KAV_TEST_COMPILE_OPTIONS} -Werror=invalid-pch)
  if(KAV_HAVE_GOLD)
    target_link_options(${target} PRIVATE -fuse-ld=gold)
  endif()
  if(ARG_PCH_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ARG_PCH_HEADERS})
    set_property(GLOBAL PROPERTY KAV_TEST_PCH_OWNER ${target})
  else()
    get_property(owner GLOBAL PROPERTY KAV_TEST_PCH_OWNER)
    if(NOT owner)
      message(FATAL_ERROR "kav_test_executable(${target}): the shared precompiled header is not declared yet")
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
  if(ARG_SKIP_PCH)
    set_source_files_properties(${ARG_SKIP_PCH} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(CCACHE_PROGRAM)
    # ccache takes a source compiled with a precompiled header only with this sloppiness (it cannot see the
    # macros inside the header).
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  endif()
endfunction()

# With KAV_BUILD_TESTS off: keeps out of the default build every executable and shared library that does not go
# into the program directory (or the build tools' folder), i.e. the test executables, the libraries only tests
# load and the benchmarks, wherever they are declared.
function(kav_build_program_only)
  set(kept ${KAV_BIN_DIR} ${CMAKE_BINARY_DIR}/tools/bin)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        get_target_property(out ${target} RUNTIME_OUTPUT_DIRECTORY)
      elseif(type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "SHARED_LIBRARY")
        get_target_property(out ${target} LIBRARY_OUTPUT_DIRECTORY)
      else()
        continue()
      endif()
      if(NOT out IN_LIST kept)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endwhile()
endfunction()

# kav_discover_tests(<target> [TEST_PREFIX <prefix>] [TIMEOUT <seconds>] [ENVIRONMENT <var=value>] LABELS <label>...)
# Registers the GoogleTest cases of <target> with CTest, with all the labels given and a time-out (KAV_TEST_TIMEOUT
# unless TIMEOUT says otherwise). (gtest_discover_tests hands a property only a single value: the properties are set
# by a script that CTest runs after the one that declares the cases.)
function(kav_discover_tests target)
  cmake_parse_arguments(ARG "" "TEST_PREFIX;TIMEOUT;ENVIRONMENT" "LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT ${KAV_TEST_TIMEOUT})
  endif()
  gtest_discover_tests(${target} NO_PRETTY_VALUES TEST_PREFIX "${ARG_TEST_PREFIX}" TEST_LIST ${target}_TESTS DISCOVERY_TIMEOUT 60)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "if(${target}_TESTS)
  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\" TIMEOUT ${ARG_TIMEOUT}
                      ENVIRONMENT \"${ARG_ENVIRONMENT}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
