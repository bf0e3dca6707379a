# Checks that kavstrings merges several string tables into one descriptor, writes a header of the named ids
# for each table, and refuses an id or a name that stands twice and a name that is no identifier; that a German
# text not translated differs from an empty one; and that the descriptor traces loading and unloading only
# when asked, under the name as given.
# Run by CTest: cmake -DKAVSTRINGS=<tool> -DDIR=<this folder> -DOUT=<dir> -P check_tables.cmake

# Runs kavstrings with the arguments after `message` and expects it to fail with `message` in its error output.
function(expect_failure what message)
  execute_process(COMMAND ${KAVSTRINGS} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${what} was accepted")
  endif()
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: the message lacks '${message}': ${err}")
  endif()
endfunction()

function(expect_text file text)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks ${text}:\n${content}")
  endif()
endfunction()

function(expect_no_text file text)
  file(READ ${file} content)
  string(FIND "${content}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} holds ${text}:\n${content}")
  endif()
endfunction()

# Two tables, one with a row without a name (three columns, as every table was written before names):
# one descriptor with all texts, one header per table with a constant for each named row only.
set(ids ${OUT}/merged_ids)
file(REMOVE_RECURSE ${ids})
file(MAKE_DIRECTORY ${ids})
set(out ${OUT}/merged_module.cpp)
execute_process(COMMAND ${KAVSTRINGS} --name Merged --input ${DIR}/shared.tsv --input ${DIR}/own.tsv --output ${out}
                        --ids-dir ${ids}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "merging two tables failed: ${err}")
endif()
foreach(entry "{1, \"Shared one\", \"Geteilt eins\"}" "{2, \"Shared two\", \"Geteilt zwei\"}" "{10, \"Own\", \"Eigen\"}")
  expect_text(${out} "${entry}")
endforeach()
expect_no_text(${out} "IDS_")
expect_text(${ids}/shared.ids.h "#pragma once")
expect_text(${ids}/shared.ids.h "constexpr int IDS_SHARED_TWO = 2;")
expect_no_text(${ids}/shared.ids.h "= 1;")
expect_no_text(${ids}/shared.ids.h "IDS_OWN")
expect_text(${ids}/own.ids.h "constexpr int IDS_OWN = 10;")

# A family library that uses a shared table gets its header alone, with the same guard as the copy of a
# library that links it, so that a source seeing both gets each constant once.
set(family ${OUT}/family_ids)
file(REMOVE_RECURSE ${family})
file(MAKE_DIRECTORY ${family})
execute_process(COMMAND ${KAVSTRINGS} --input ${DIR}/shared.tsv --ids-dir ${family} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ids header alone failed: ${err}")
endif()
file(STRINGS ${ids}/shared.ids.h guard REGEX "^#ifndef ")
expect_text(${family}/shared.ids.h "${guard}")

expect_failure("an id in two tables" "clash.tsv:2: id 2 twice (first at ${DIR}/shared.tsv:3)"
               --name Clash --input ${DIR}/shared.tsv --input ${DIR}/clash.tsv --output ${OUT}/clash_module.cpp)
expect_failure("a name in two tables" "nameclash.tsv:1: name IDS_OWN twice (first at ${DIR}/own.tsv:2)"
               --name Clash --input ${DIR}/own.tsv --input ${DIR}/nameclash.tsv --output ${OUT}/clash_module.cpp)
expect_failure("a name that is no identifier" "badname.tsv:1: bad name '2ND_TEXT'"
               --name Bad --input ${DIR}/badname.tsv --output ${OUT}/bad_module.cpp)
expect_failure("two tables of one file name" "own.ids.h is that of ${DIR}/own.tsv already"
               --input ${DIR}/own.tsv --input ${DIR}/again/own.tsv --ids-dir ${family})

# A German text not translated falls back to the English one (null); "\0" is an empty German text.
set(out ${OUT}/languages_module.cpp)
execute_process(COMMAND ${KAVSTRINGS} --name Lang --input ${DIR}/languages.tsv --output ${out}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the languages table failed: ${err}")
endif()
expect_text(${out} "{1, \"English only\", nullptr}")
expect_text(${out} "{2, \"Empty in German\", \"\"}")
expect_no_text(${out} "ModuleLoaded")

# The trace of loading and unloading, under the name as given.
set(out ${OUT}/traced_module.cpp)
execute_process(COMMAND ${KAVSTRINGS} --name Traced --input ${DIR}/own.tsv --output ${out} --trace MixedCase
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a traced descriptor failed: ${err}")
endif()
expect_text(${out} "\"MixedCase.DLL Initializing!\\012\"")
expect_text(${out} "\"MixedCase.DLL Terminating!\\012\"")
