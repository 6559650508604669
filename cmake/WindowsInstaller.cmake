# <build>/Orvento-<version>-setup.exe: the zip's files in a per-user NSIS installer, whose
# uninstaller removes exactly the files it installed. Included after WindowsZip.cmake.
find_program(ORVENTO_MAKENSIS makensis REQUIRED)  # a host tool: Debian's nsis

set(ORVENTO_SETUP_FILE ${CMAKE_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-setup.exe)
set(ORVENTO_NSIS_INSTALL_FILES)
set(ORVENTO_NSIS_DELETE_FILES)
foreach(file IN LISTS ORVENTO_WINDOWS_FILES)
  string(APPEND ORVENTO_NSIS_INSTALL_FILES "  File \"${ORVENTO_WINDOWS_STAGE}/${file}\"\n")
  string(APPEND ORVENTO_NSIS_DELETE_FILES "  Delete \"$INSTDIR\\${file}\"\n")
endforeach()
set(nsis_script ${CMAKE_BINARY_DIR}/installer/${PROJECT_NAME}.nsi)
configure_file(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.nsi.in ${nsis_script} @ONLY)

add_custom_command(OUTPUT ${ORVENTO_SETUP_FILE}
  COMMAND ${ORVENTO_MAKENSIS} -V2 -NOCD ${nsis_script}
  DEPENDS ${zip_file} ${nsis_script} ${ORVENTO_ICON_ICO}
  COMMENT "Making ${PROJECT_NAME}-${PROJECT_VERSION}-setup.exe"
  VERBATIM)
add_custom_target(windows_installer ALL DEPENDS ${ORVENTO_SETUP_FILE})
