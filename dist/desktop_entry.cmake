# Installs the desktop entry, run by `cmake --install` (and by CPack): its
# Exec names the program by its full path where this install puts it, so
# that a desktop starts it even when that folder is not on the session's
# PATH (as ~/.local/bin often is not at login). The prefix is the install's
# own (cmake --install --prefix ...), not the configured one.
# Set by the install rule: MORVIKANTA_DESKTOP_IN, MORVIKANTA_DESKTOP_OUT,
# MORVIKANTA_BINDIR and MORVIKANTA_APPLICATIONS_DIR (each relative to the
# prefix, or absolute).
foreach(dir MORVIKANTA_BINDIR MORVIKANTA_APPLICATIONS_DIR)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(program "${MORVIKANTA_BINDIR}/morvikanta")
# The desktop entry's quoting: a path with a space or another reserved
# character is quoted, its ", `, $ and \ escaped for the quotes and that
# escape's backslash once more for the file's strings; a % is doubled.
set(EXEC "${program}")
string(REPLACE "%" "%%" EXEC "${EXEC}")
if(NOT EXEC MATCHES "^[A-Za-z0-9/._+%-]+$")
  string(REPLACE "\\" "\\\\\\\\" EXEC "${EXEC}")
  foreach(char "\"" "`" "$")
    string(REPLACE "${char}" "\\\\${char}" EXEC "${EXEC}")
  endforeach()
  set(EXEC "\"${EXEC}\"")
endif()
configure_file("${MORVIKANTA_DESKTOP_IN}" "${MORVIKANTA_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${MORVIKANTA_APPLICATIONS_DIR}" TYPE FILE FILES "${MORVIKANTA_DESKTOP_OUT}")
