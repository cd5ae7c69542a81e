# One screenshot (for the software centres, or the README), made by the program itself: a
# headless run of the key script KEYS from the time of day CLOCK, its screen
# as the run ends written to OUT.
#   cmake -DPROGRAM=morvikanta -DKEYS=... -DCLOCK=HH:MM:SS.hh -DOUT=shot.png -P screenshot.cmake
# The script runs out while the program waits for a key, which ends the run
# as Ctrl-C does: exit status 255 is the run going as planned.
execute_process(COMMAND ${PROGRAM} --frontend=headless --clock ${CLOCK} --keys ${KEYS} --screenshot ${OUT}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 255 OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "The screenshot ${OUT} was not made (exit status ${status})")
endif()
