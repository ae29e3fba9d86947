# The program started as the examinee starts it: on the demo exam it paints the title page, and with
# "/e" (given with further arguments) it deletes the exam once its window has closed. A joined command
# line naming no exam ends at once.

set(KAVRO ${RUN_DIR}/kavro)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{KAVRO_STARTUP_MARKER} 1)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data) # the desktop registration stays out of the real home

function(start)
    execute_process(COMMAND ${KAVRO} ${ARGN} WORKING_DIRECTORY ${WORK_DIR} TIMEOUT 60
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(RC "${rc}" PARENT_SCOPE)
    set(OUT "${out}" PARENT_SCOPE)
endfunction()

start(${RUN_DIR}/examples/demo.ukv)
if(NOT RC EQUAL 0 OR NOT OUT MATCHES "title page painted")
    message(FATAL_ERROR "the demo exam did not start (${RC}): ${OUT}")
endif()

file(COPY_FILE ${RUN_DIR}/examples/demo.ukv ${WORK_DIR}/once.ukv)
start(${WORK_DIR}/once.ukv x /e)
if(NOT RC EQUAL 0 OR EXISTS ${WORK_DIR}/once.ukv)
    message(FATAL_ERROR "an erase-after-use run left its exam (${RC}): ${OUT}")
endif()

file(COPY_FILE ${RUN_DIR}/examples/demo.ukv ${WORK_DIR}/kept.ukv)
start(${WORK_DIR}/kept.ukv /d)
if(NOT EXISTS ${WORK_DIR}/kept.ukv OR EXISTS ${WORK_DIR}/Journal.fqj)
    message(FATAL_ERROR "a run without /e must keep its exam, and /d writes no journal")
endif()

start(notes.txt /e)
if(NOT RC EQUAL 0 OR OUT MATCHES "painted")
    message(FATAL_ERROR "a command line naming no exam must end at once (${RC}): ${OUT}")
endif()
