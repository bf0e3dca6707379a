# Checks that kavstrings merges several string tables into one descriptor and refuses an id that
# stands in two of them. Run by CTest: cmake -DKAVSTRINGS=<tool> -DDIR=<this folder> -DOUT=<dir> -P check_tables.cmake
set(out ${OUT}/merged_module.cpp)
execute_process(COMMAND ${KAVSTRINGS} --name Merged --input ${DIR}/shared.tsv --input ${DIR}/own.tsv --output ${out}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "merging two tables failed: ${err}")
endif()
file(READ ${out} text)
foreach(entry "{1, \"Shared one\"" "{2, \"Shared two\"" "{10, \"Own\"")
  string(FIND "${text}" "${entry}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the merged descriptor lacks ${entry}")
  endif()
endforeach()

execute_process(COMMAND ${KAVSTRINGS} --name Clash --input ${DIR}/shared.tsv --input ${DIR}/clash.tsv
                        --output ${OUT}/clash_module.cpp
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "an id in two tables was accepted")
endif()
string(FIND "${err}" "clash.tsv:2: id 2 twice (first at ${DIR}/shared.tsv:3)" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the clash message does not name both places: ${err}")
endif()
