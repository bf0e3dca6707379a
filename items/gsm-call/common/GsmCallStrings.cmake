# The string table of a GSM/GPRS call library with the Multi Slot dialog: the dialog's texts
# (SlotDialog.tsv beside this file, ids 31000-31099), then the library's own strings.tsv. Sets
# `out_var` to the combined table's path relative to the library's source folder, as
# kav_add_item takes it.
function(kav_gsm_call_strings out_var)
  set(shared ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/SlotDialog.tsv)
  set(own ${CMAKE_CURRENT_SOURCE_DIR}/strings.tsv)
  file(READ ${shared} shared_text)
  file(READ ${own} own_text)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/strings.tsv CONTENT "${shared_text}${own_text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shared} ${own})
  file(RELATIVE_PATH table ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/strings.tsv)
  set(${out_var} ${table} PARENT_SCOPE)
endfunction()
