# Runs kav_golden on one item library and holds the dump against its golden file, showing a diff when they
# differ. With KAV_GOLDEN_WRITE=1 in the environment it writes the golden file instead (scripts/update-goldens).
foreach(var TOOL ITEM GOLDEN ACTUAL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckGolden.cmake needs -D${var}=...")
  endif()
endforeach()

get_filename_component(actual_dir ${ACTUAL} DIRECTORY)
file(MAKE_DIRECTORY ${actual_dir})
file(REMOVE ${ACTUAL})
execute_process(COMMAND ${TOOL} ${ITEM} -o ${ACTUAL} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${ACTUAL})
  message(FATAL_ERROR "kav_golden failed (${rc}) on ${ITEM}:\n${err}")
endif()

if("$ENV{KAV_GOLDEN_WRITE}" STREQUAL "1")
  file(COPY_FILE ${ACTUAL} ${GOLDEN})
  message(STATUS "wrote ${GOLDEN}")
  return()
endif()

if(NOT EXISTS ${GOLDEN})
  message(FATAL_ERROR "no golden file ${GOLDEN}; scripts/update-goldens <build dir> writes it from the build")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GOLDEN} ${ACTUAL} RESULT_VARIABLE differs)
if(differs EQUAL 0)
  return()
endif()

# Plain messages and the diff go out as they are; FATAL_ERROR text would be re-wrapped.
message("${ITEM} no longer gives its golden dump.\n  golden: ${GOLDEN}\n  now:    ${ACTUAL}\n"
        "If the change is meant, scripts/update-goldens <build dir> rewrites the golden files.\n")
find_program(KAV_DIFF diff)
if(KAV_DIFF)
  # A change that touches every line would bury the log: the first part says enough.
  execute_process(COMMAND ${KAV_DIFF} -u ${GOLDEN} ${ACTUAL} COMMAND head -n 400)
endif()
message(FATAL_ERROR "golden dump differs")
