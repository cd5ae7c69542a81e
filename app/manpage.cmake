# Writes a manual page of morvikanta (section 6, games) from the program's
# own --help and --version in one language, so that the page says what the
# program says, in the words the program says it in.
#   cmake -DPROGRAM=path/to/morvikanta -DLANGUAGE=sv -DLOCALE_DIR=build/locale -DOUT=morvikanta.6
#         -DBIN_DIR=/usr/bin -DDATA_DIR=/usr/share/morvikanta -DINSTALLED_LOCALE_DIR=/usr/share/locale
#         -DDATE=YYYY-MM-DD -P manpage.cmake
# LANGUAGE is the page's language (the program's catalogues, and the page's
# own words from manwords.sh, in LOCALE_DIR). DATE is the page's date: the
# newest release's. A build that sets SOURCE_DATE_EPOCH (as Debian's
# package builds do) dates it by that instead, so that the same sources
# give the same page whenever they are built.
# The help's layout is what UsageText writes: the usage line, a paragraph,
# the options (a front end's lines indented below --frontend, continuations
# indented further), then paragraphs that each open with a heading and a
# colon, the last of them the examples: each command stands indented by
# two, what it does beside it or on the lines below, indented further. The
# files, where this build installs them, come before the examples.
foreach(var PROGRAM LANGUAGE LOCALE_DIR OUT BIN_DIR DATA_DIR INSTALLED_LOCALE_DIR DATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}=...")
  endif()
endforeach()

# In LANGUAGE whatever the builder's own locale: over C.UTF-8, which every
# Debian has, gettext takes LANGUAGE.
set(in_language ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LANGUAGE=${LANGUAGE})
execute_process(COMMAND ${in_language} ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ended with ${status}")
endif()
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version RESULT_VARIABLE status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --version ended with ${status}")
endif()
# CMake's lists split at ';' and treat brackets specially: both stand in
# for themselves as words no help text holds until the page is written.
function(hide out text)
  string(REPLACE ";" "@SEMICOLON@" text "${text}")
  string(REPLACE "[" "@OPEN@" text "${text}")
  string(REPLACE "]" "@CLOSE@" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as roff reads it: a backslash is \e, a minus \- (so options copy
# right), and a line that starts with a control character is guarded.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The page's own words, a line each.
get_filename_component(here ${CMAKE_SCRIPT_MODE_FILE} DIRECTORY)
execute_process(COMMAND ${in_language} sh ${here}/manwords.sh ${LOCALE_DIR} OUTPUT_VARIABLE words RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "manwords.sh ended with ${status}")
endif()
hide(words "${words}")
string(REGEX REPLACE "\n$" "" words "${words}")
string(REPLACE "\n" ";" words "${words}")
list(LENGTH words count)
if(NOT count EQUAL 10)
  message(FATAL_ERROR "manwords.sh said ${count} lines, not 10")
endif()
list(GET words 0 SECTION_NAME)
list(GET words 1 NAME_HEADING)
list(GET words 2 SYNOPSIS_HEADING)
list(GET words 3 DESCRIPTION_HEADING)
list(GET words 4 OPTIONS_HEADING)
list(GET words 5 FILES_HEADING)
list(GET words 6 SUMMARY)
list(GET words 7 PROGRAM_FILE)
list(GET words 8 DRIVER_FILE)
list(GET words 9 CATALOGUE_FILES)

# The files where this build puts them, before the examples (or last).
roff(bin "${BIN_DIR}")
roff(data "${DATA_DIR}")
roff(locale "${INSTALLED_LOCALE_DIR}")
roff(program_file "${PROGRAM_FILE}")
roff(driver_file "${DRIVER_FILE}")
roff(catalogue_files "${CATALOGUE_FILES}")
string(REPLACE "%s" "\\fI${data}\\fR" driver_file "${driver_file}")
string(CONCAT files ".SH ${FILES_HEADING}\n.TP\n.I ${bin}/morvikanta\n${program_file}\n.TP\n.I ${data}/EGAVGA.BGI\n"
       "${driver_file}\n.TP\n.I ${locale}/*/LC_MESSAGES/morvikanta.mo\n${catalogue_files}\n")

hide(help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP DATE "%Y-%m-%d" UTC)  # from SOURCE_DATE_EPOCH
endif()
# A heading opens a paragraph: a capital, then small letters (English's and
# Swedish's) and spaces, and a colon. The last one is the examples'.
set(heading_pattern "^([A-Z]([a-z ]|å|ä|ö)+): *(.*)$")
set(examples_heading "")
set(after_blank OFF)
foreach(line IN LISTS lines)
  if(after_blank AND line MATCHES "${heading_pattern}")
    set(examples_heading "${CMAKE_MATCH_1}")
  endif()
  string(COMPARE EQUAL "${line}" "" after_blank)
endforeach()
# No hyphenation: an option's name is never broken across two lines (the
# minus signs are \-, at which roff does not break either); lines filled
# from the left, so that a long name does not stretch the spaces before it.
set(page ".TH MORVIKANTA 6 \"${DATE}\" \"${version}\" \"${SECTION_NAME}\"\n.nh\n.ad l\n")
roff(summary "${SUMMARY}")
string(APPEND page ".SH ${NAME_HEADING}\nmorvikanta \\- ${summary}\n")
set(section "")
set(in_parts OFF)
set(first ON)
foreach(line IN LISTS lines)
  if(first)
    # "Usage: morvikanta [OPTION]..."
    if(NOT line MATCHES "morvikanta @OPEN@([^@]+)@CLOSE@")
      message(FATAL_ERROR "the help's first line is no usage line: ${line}")
    endif()
    string(APPEND page ".SH ${SYNOPSIS_HEADING}\n.B morvikanta\n@OPEN@\\fI${CMAKE_MATCH_1}\\fR@CLOSE@...\n"
           ".SH ${DESCRIPTION_HEADING}\n")
    set(first OFF)
    set(section description)
    continue()
  endif()
  if(line STREQUAL "")
    if(in_parts)
      string(APPEND page ".RE\n")
      set(in_parts OFF)
    endif()
    set(section paragraph)
    continue()
  endif()
  if(section STREQUAL examples AND line MATCHES "^  ([^ ].*[^ ])  +([^ ].*)$")
    # A command and what it does.
    roff(command "${CMAKE_MATCH_1}")
    roff(what "${CMAKE_MATCH_2}")
    string(APPEND page ".TP\n\\fB${command}\\fR\n${what}\n")
  elseif(section STREQUAL examples AND line MATCHES "^  ([^ ].*)$")
    # A command; what it does follows below.
    roff(command "${CMAKE_MATCH_1}")
    string(APPEND page ".TP\n\\fB${command}\\fR\n")
  elseif(line MATCHES "^  (-[^ ]+(, -[^ ]+)?( [A-Z][^ ]*)?)  +(.*)$")
    # An option (a short one and its long name) and the start of what it does.
    set(option "${CMAKE_MATCH_1}")
    set(what "${CMAKE_MATCH_4}")
    if(in_parts)
      string(APPEND page ".RE\n")
      set(in_parts OFF)
    endif()
    if(NOT section STREQUAL options)
      string(APPEND page ".SH ${OPTIONS_HEADING}\n")
      set(section options)
    endif()
    roff(option "${option}")
    roff(what "${what}")
    string(APPEND page ".TP\n.B ${option}\n${what}\n")
  elseif(section STREQUAL options AND line MATCHES "^      ([a-z]+)  +(.*)$")
    # A front end under --frontend.
    roff(what "${CMAKE_MATCH_2}")
    if(NOT in_parts)
      string(APPEND page ".RS\n")
      set(in_parts ON)
    endif()
    string(APPEND page ".TP\n.B ${CMAKE_MATCH_1}\n${what}\n")
  elseif(line MATCHES "^ +(.*)$")
    roff(what "${CMAKE_MATCH_1}")
    string(APPEND page "${what}\n")
  elseif(section STREQUAL paragraph AND line MATCHES "${heading_pattern}")
    # A paragraph that opens with its heading.
    set(name "${CMAKE_MATCH_1}")
    roff(what "${CMAKE_MATCH_3}")
    # In capitals, Swedish letters too (CMake's own upper case is ASCII's).
    string(TOUPPER "${name}" heading)
    string(REPLACE "å" "Å" heading "${heading}")
    string(REPLACE "ä" "Ä" heading "${heading}")
    string(REPLACE "ö" "Ö" heading "${heading}")
    if(name STREQUAL examples_heading)
      string(APPEND page "${files}")
      set(files "")
    endif()
    string(APPEND page ".SH \"${heading}\"\n")
    if(NOT what STREQUAL "")
      string(APPEND page "${what}\n")
    endif()
    set(section text)
    if(name STREQUAL examples_heading)
      set(section examples)
    endif()
  else()
    roff(what "${line}")
    if(section STREQUAL paragraph)
      string(APPEND page ".PP\n")
      set(section text)
    endif()
    string(APPEND page "${what}\n")
  endif()
endforeach()
if(in_parts)
  string(APPEND page ".RE\n")
endif()

string(APPEND page "${files}")

string(REPLACE "@SEMICOLON@" ";" page "${page}")
string(REPLACE "@OPEN@" "[" page "${page}")
string(REPLACE "@CLOSE@" "]" page "${page}")
file(WRITE ${OUT} "${page}")
