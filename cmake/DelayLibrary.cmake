# Makes a delay-import library (OUTPUT) with every function of an import library
# (IMPORT_LIBRARY): the DLL's name and its exports are read from the import library itself.
# Run by orvento_delay_load with NM and DLLTOOL set.
execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT_LIBRARY}
  OUTPUT_VARIABLE dll OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${NM} --defined-only ${IMPORT_LIBRARY}
  OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "__imp_[A-Za-z0-9_@?$]+" imports "${symbols}")
list(TRANSFORM imports REPLACE "^__imp_" "  ")
list(REMOVE_DUPLICATES imports)
list(JOIN imports "\n" exports)
get_filename_component(folder ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME_WE)
file(MAKE_DIRECTORY ${folder})
file(WRITE ${folder}/${name}.def "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
execute_process(COMMAND ${DLLTOOL} --input-def ${folder}/${name}.def --output-delaylib ${OUTPUT}
  COMMAND_ERROR_IS_FATAL ANY)
