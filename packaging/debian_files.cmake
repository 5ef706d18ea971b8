# Run by CPack on the staged files, before they become the package: compresses
# the manual pages and adds the changelog, as Debian's policy asks.
find_program(gzip gzip REQUIRED)
file(GLOB manual_pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SKARVO_MAN_DIR}/man1/*.1")
foreach(page IN LISTS manual_pages)
  execute_process(COMMAND ${gzip} -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_SKARVO_DOC_DIR}")
execute_process(COMMAND ${gzip} -9nc ${CPACK_SKARVO_CHANGELOG} OUTPUT_FILE ${doc}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
