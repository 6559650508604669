# Delay-loaded system libraries for a program built with mingw-w64.
#
#   orvento_delay_load(TARGET LIBRARY...)
#
# Each LIBRARY names an import library of the toolchain's (secur32 for -lsecur32). TARGET links
# a delay-import library made from that library's exports in its place, so Windows loads the
# DLL at the first call of one of its functions rather than as the program starts. Meant for
# the DLLs that a static library pulls in for features the program seldom or never uses.
find_program(ORVENTO_DLLTOOL x86_64-w64-mingw32-dlltool REQUIRED)
set(ORVENTO_DELAY_LIBRARY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DelayLibrary.cmake)

function(orvento_delay_load target)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}-delay-load)
  set(libraries)
  foreach(name IN LISTS ARGN)
    find_library(ORVENTO_IMPORT_LIBRARY_${name} ${name} REQUIRED NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH)
    set(library ${folder}/lib${name}.a)
    add_custom_command(OUTPUT ${library}
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${ORVENTO_DLLTOOL}
              -DIMPORT_LIBRARY=${ORVENTO_IMPORT_LIBRARY_${name}} -DOUTPUT=${library}
              -P ${ORVENTO_DELAY_LIBRARY_SCRIPT}
      DEPENDS ${ORVENTO_IMPORT_LIBRARY_${name}} ${ORVENTO_DELAY_LIBRARY_SCRIPT}
      VERBATIM)
    list(APPEND libraries ${library})
  endforeach()
  add_custom_target(${target}_delay_libraries DEPENDS ${libraries})
  add_dependencies(${target} ${target}_delay_libraries)
  # Searched before the toolchain's own folder, so every -l of these names takes the delay
  # library, whichever static library asks for it.
  target_link_directories(${target} BEFORE PRIVATE ${folder})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${libraries})
endfunction()
