# The program started as the examinee starts it: on the demo exam it paints the title page, and with
# "/e" (given with further arguments) it deletes the exam once its window has closed. A joined command
# line naming no exam ends at once; an exam that cannot be opened ends with status 1.

# The program runs from a copy of the runnable folder, so its journals (written beside the program)
# land where the test can see them and never in the build's own folder.
file(REMOVE_RECURSE ${WORK_DIR})
set(PROGRAM_DIR ${WORK_DIR}/program)
file(MAKE_DIRECTORY ${PROGRAM_DIR}/SetDefault)
file(COPY ${RUN_DIR}/kavro ${RUN_DIR}/Language.fll DESTINATION ${PROGRAM_DIR})
file(COPY ${RUN_DIR}/SetDefault/Rules.txt DESTINATION ${PROGRAM_DIR}/SetDefault)
set(KAVRO ${PROGRAM_DIR}/kavro)
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{KAVRO_STARTUP_MARKER} 1)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data) # the desktop registration stays out of the real home
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)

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

if(NOT EXISTS ${PROGRAM_DIR}/Journal.fqj)
    message(FATAL_ERROR "the demo exam keeps journals: its start must create them beside the program")
endif()
file(REMOVE ${PROGRAM_DIR}/Journal.fqj ${PROGRAM_DIR}/JTema.fqj)

# A POSIX path holds "/e" and "/d" of its own ("/exams/", "/d...") : they are no switches.
file(MAKE_DIRECTORY ${WORK_DIR}/exams/data)
file(COPY_FILE ${RUN_DIR}/examples/demo.ukv ${WORK_DIR}/exams/data/kept.ukv)
start(${WORK_DIR}/exams/data/kept.ukv /d)
if(NOT EXISTS ${WORK_DIR}/exams/data/kept.ukv OR EXISTS ${PROGRAM_DIR}/Journal.fqj)
    message(FATAL_ERROR "a run without /e must keep its exam, and /d writes no journal")
endif()

start(notes.txt /e)
if(NOT RC EQUAL 0 OR OUT MATCHES "painted")
    message(FATAL_ERROR "a command line naming no exam must end at once (${RC}): ${OUT}")
endif()

# An exam that cannot be opened ends after its box with status 1, missing or damaged alike (nobody is at
# the screen under the marker: the boxes are answered and printed).
file(WRITE ${WORK_DIR}/damaged.ukv "not a container")
set(box_missing "No access to file of the exam")
set(box_damaged "The data are damaged")
foreach(kind missing damaged)
    start(${WORK_DIR}/${kind}.ukv)
    if(NOT RC EQUAL 1 OR NOT OUT MATCHES "kavro: box: ${box_${kind}}" OR OUT MATCHES "painted")
        message(FATAL_ERROR "a ${kind} exam must end after its box with status 1 (${RC}): ${OUT}")
    endif()
endforeach()
