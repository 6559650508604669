# <build>/Orvento-<version>-win64.zip: the statically linked program alone, runnable on a clean
# Windows, with the notice and licence texts that its statically linked Qt asks for.
set(zip_name ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(zip_stage ${CMAKE_BINARY_DIR}/zip)
set(zip_file ${CMAKE_BINARY_DIR}/${zip_name}.zip)
set(licence_texts /usr/share/common-licenses)  # Debian's, where the cross build runs

configure_file(${CMAKE_CURRENT_LIST_DIR}/WindowsNotice.txt.in
  ${zip_stage}/${zip_name}/NOTICE.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Orvento> ${zip_stage}/${zip_name}/
  COMMAND ${CMAKE_COMMAND} -E copy ${licence_texts}/LGPL-3 ${zip_stage}/${zip_name}/LGPL-3.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${licence_texts}/GPL-3 ${zip_stage}/${zip_name}/GPL-3.txt
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip_file}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip_file} --format=zip ${zip_name}
  WORKING_DIRECTORY ${zip_stage}
  DEPENDS Orvento ${zip_stage}/${zip_name}/NOTICE.txt
  COMMENT "Packing ${zip_name}.zip"
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${zip_file})
