# CPack runs this in the package's staging folder before packing it: the
# files as Debian's own packaging helpers leave them. The program stripped
# of its symbols and of the sections nothing reads at run time (.comment,
# .note), as dh_strip does; the manual page and the changelog compressed
# (gzip -9, without the time or the name inside, so that the same build
# gives the same package), as dh_compress does.
set(program ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_MORVIKANTA_PROGRAM})
execute_process(COMMAND ${CPACK_MORVIKANTA_STRIP} --remove-section=.comment --remove-section=.note ${program}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "strip ${program} failed")
endif()
file(GLOB_RECURSE files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*
                        ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog)
foreach(file IN LISTS files)
  execute_process(COMMAND gzip -9n ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
