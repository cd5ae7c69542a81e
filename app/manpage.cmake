# Writes the manual page of morvikanta (section 6, games) from the program's
# own --help and --version, so that the page says what the program says.
#   cmake -DPROGRAM=path/to/morvikanta -DOUT=morvikanta.6 -DBIN_DIR=/usr/bin -DDATA_DIR=/usr/share/morvikanta
#         -DDATE=YYYY-MM-DD -P manpage.cmake
# DATE is the page's date: the newest release's. A build that sets
# SOURCE_DATE_EPOCH (as Debian's package builds do) dates it by that instead,
# so that the same sources give the same page whenever they are built.
# The help's layout is what UsageText writes: the usage line, a paragraph,
# the options (a front end's lines indented below --frontend, continuations
# indented further), then paragraphs that each open with a heading and a
# colon; under "Examples:" each command stands indented by two, what it does
# beside it or on the lines below, indented further. The files, where this
# build installs them, come before the examples.
foreach(var PROGRAM OUT BIN_DIR DATA_DIR DATE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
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

# The files where this build puts them, before the examples (or last).
roff(bin "${BIN_DIR}")
roff(data "${DATA_DIR}")
string(CONCAT files ".SH FILES\n.TP\n.I ${bin}/morvikanta\nThe game.\n.TP\n.I ${data}/EGAVGA.BGI\n"
       "The graphics driver. Looked for in the current folder, then beside the program,\nthen in\n"
       ".IR ${data} .\nWithout it the game stops with a BGI error when a game starts.\n")

hide(help "${help}")
string(REGEX REPLACE "\n$" "" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP DATE "%Y-%m-%d" UTC)  # from SOURCE_DATE_EPOCH
endif()
# No hyphenation: an option's name is never broken across two lines (the
# minus signs are \-, at which roff does not break either); lines filled
# from the left, so that a long name does not stretch the spaces before it.
set(page ".TH MORVIKANTA 6 \"${DATE}\" \"${version}\" \"Games\"\n.nh\n.ad l\n")
string(APPEND page ".SH NAME\nmorvikanta \\- four in a row against the computer, in Swedish\n")
set(section "")
set(in_parts OFF)
set(first ON)
foreach(line IN LISTS lines)
  if(first)
    # "Usage: morvikanta [OPTION]..."
    string(APPEND page ".SH SYNOPSIS\n.B morvikanta\n@OPEN@\\fIOPTION\\fR@CLOSE@...\n.SH DESCRIPTION\n")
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
      string(APPEND page ".SH OPTIONS\n")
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
  elseif(section STREQUAL paragraph AND line MATCHES "^([A-Z][a-z ]+): *(.*)$")
    # A paragraph that opens with its heading.
    string(TOUPPER "${CMAKE_MATCH_1}" heading)
    roff(what "${CMAKE_MATCH_2}")
    if(heading STREQUAL "EXAMPLES")
      string(APPEND page "${files}")
      set(files "")
    endif()
    string(APPEND page ".SH \"${heading}\"\n")
    if(NOT what STREQUAL "")
      string(APPEND page "${what}\n")
    endif()
    set(section text)
    if(heading STREQUAL "EXAMPLES")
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
