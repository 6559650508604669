# <build>/Orvento-<version>-win64.zip: the statically linked program alone, runnable on a clean
# Windows, with its licence, the notice and licence text that its statically linked Qt asks
# for, and the user's guide. The installer (WindowsInstaller.cmake) ships the same files.
set(zip_name ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
set(ORVENTO_WINDOWS_STAGE ${zip_stage}/${zip_name})
# What the zip holds and the installer installs, beside the program itself.
set(ORVENTO_WINDOWS_FILES ${PROJECT_NAME}.exe LICENSE.txt LGPL-3.txt NOTICE.txt README.txt)
set(licence_texts /usr/share/common-licenses)  # Debian's, where the cross build runs

# The guide's error codes are the README's section on them, so that both say the same.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "\n### Error codes on Windows\n\n([^#]+)\n\n#")
  message(FATAL_ERROR "README.md has no section \"Error codes on Windows\" for the guide")
endif()
string(REGEX REPLACE "[`*]" "" ORVENTO_WINDOWS_ERROR_CODES "${CMAKE_MATCH_1}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/WindowsNotice.txt.in
  ${ORVENTO_WINDOWS_STAGE}/NOTICE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-guide.txt.in
  ${ORVENTO_WINDOWS_STAGE}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Orvento> ${ORVENTO_WINDOWS_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE
          ${ORVENTO_WINDOWS_STAGE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${licence_texts}/LGPL-3 ${ORVENTO_WINDOWS_STAGE}/LGPL-3.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS Orvento ${PROJECT_SOURCE_DIR}/LICENSE ${ORVENTO_WINDOWS_STAGE}/NOTICE.txt
          ${ORVENTO_WINDOWS_STAGE}/README.txt
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
