# One start of the program on a fixed disk registers the file types with the desktop of XDG_DATA_HOME
# (here a scratch directory): the desktop's own tools then name the program for a .ukv file, and the
# recently-used list is XML that names the exam.

set(KAVRO ${RUN_DIR}/kavro)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{KAVRO_STARTUP_MARKER} 1)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
# Its journals and examinee list go to a program directory of the test's own, never beside the build's program.
set(ENV{KAVRO_PROGRAM_DIR} ${WORK_DIR}/program)
unset(ENV{XDG_CURRENT_DESKTOP})

file(COPY_FILE ${RUN_DIR}/examples/demo.ukv ${WORK_DIR}/physics.ukv)
execute_process(COMMAND ${KAVRO} ${WORK_DIR}/physics.ukv WORKING_DIRECTORY ${WORK_DIR} TIMEOUT 60
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "title page painted")
    message(FATAL_ERROR "the exam did not start (${rc}): ${out}${err}")
endif()

find_program(GIO gio)
find_program(XDG_MIME xdg-mime)
if(NOT GIO OR NOT XDG_MIME)
    message(FATAL_ERROR "gio and xdg-mime are needed (scripts/install-deps.sh installs them)")
endif()
execute_process(COMMAND ${GIO} info -a standard::content-type ${WORK_DIR}/physics.ukv
                OUTPUT_VARIABLE info RESULT_VARIABLE rc)
if(NOT info MATCHES "application/x-kavro-uniform")
    message(FATAL_ERROR "the desktop does not know the type of a .ukv file (${rc}): ${info}")
endif()
execute_process(COMMAND ${GIO} mime application/x-kavro-uniform OUTPUT_VARIABLE gio_default)
execute_process(COMMAND ${XDG_MIME} query default application/x-kavro-uniform OUTPUT_VARIABLE xdg_default)
if(NOT gio_default MATCHES "kavro.desktop" OR NOT xdg_default MATCHES "kavro.desktop")
    message(FATAL_ERROR "the program is not the default for .ukv files: gio: ${gio_default} xdg-mime: ${xdg_default}")
endif()
file(READ ${WORK_DIR}/data/applications/kavro.desktop entry)
if(NOT entry MATCHES "\nExec=${KAVRO} %f\n")
    message(FATAL_ERROR "the desktop entry does not start this program:\n${entry}")
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} -c
    "import sys, xml.etree.ElementTree as t; r = t.parse(sys.argv[1]).getroot(); print([b.get('href') for b in r.iter('bookmark')])"
    ${WORK_DIR}/data/recently-used.xbel
    OUTPUT_VARIABLE hrefs ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT hrefs MATCHES "file://${WORK_DIR}/physics.ukv")
    message(FATAL_ERROR "the recently-used list is no XML naming the exam (${rc}): ${hrefs}${error}")
endif()
