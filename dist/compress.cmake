# CPack runs this in the package's staging folder before packing it: the
# manual page and the changelog compressed as Debian keeps them (gzip -9,
# without the time or the name inside, so that the same build gives the
# same package).
file(GLOB_RECURSE files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*
                        ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog)
foreach(file IN LISTS files)
  execute_process(COMMAND gzip -9n ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
