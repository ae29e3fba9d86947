# The programs' options as an administrator uses them: --help and --version answer on standard output
# with status 0 and no display at all; --check ends with status 1 when something would fail, and an
# installed layout fills its program directory from the shipped files.
# A run as another account than root leaves directories it closed to itself.
execute_process(COMMAND chmod -R u+rwx ${WORK_DIR} ERROR_QUIET)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
unset(ENV{QT_QPA_PLATFORM})
unset(ENV{KAVRO_PROGRAM_DIR})

function(run)
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK_DIR} TIMEOUT 60
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(RC "${rc}" PARENT_SCOPE)
    set(OUT "${out}" PARENT_SCOPE)
    set(ERR "${err}" PARENT_SCOPE)
endfunction()

run(${RUN_DIR}/kavro --help)
if(NOT RC EQUAL 0 OR NOT OUT MATCHES "Usage: kavro" OR NOT OUT MATCHES "--check")
    message(FATAL_ERROR "--help (${RC}): ${OUT}${ERR}")
endif()
run(${RUN_DIR}/kavro --version)
if(NOT RC EQUAL 0 OR NOT OUT MATCHES "^kavro [0-9]")
    message(FATAL_ERROR "--version (${RC}): ${OUT}${ERR}")
endif()
# The teacher's tools answer the same way; --man is what the build writes their manual pages with.
foreach(tool kavro-results kavro-editor kavro-monitor kavro-pack)
    run(${RUN_DIR}/${tool} --help)
    if(NOT RC EQUAL 0 OR NOT OUT MATCHES "${tool}")
        message(FATAL_ERROR "${tool} --help (${RC}): ${OUT}${ERR}")
    endif()
    run(${RUN_DIR}/${tool} --version)
    if(NOT RC EQUAL 0 OR NOT OUT MATCHES "^${tool} [0-9]")
        message(FATAL_ERROR "${tool} --version (${RC}): ${OUT}${ERR}")
    endif()
    run(${RUN_DIR}/${tool} --man)
    # Every option the page lists says what it does, Qt's help and version among them.
    if(NOT RC EQUAL 0 OR NOT OUT MATCHES "^\\.TH " OR NOT OUT MATCHES "\\\\-\\\\-version" OR OUT MATCHES "Displays")
        message(FATAL_ERROR "${tool} --man (${RC}): ${OUT}${ERR}")
    endif()
endforeach()
run(${RUN_DIR}/kavro --program-dir)
if(NOT RC EQUAL 2)
    message(FATAL_ERROR "an option without its value must be refused (${RC}): ${OUT}${ERR}")
endif()

# Over SSH there is no display, or one that does not answer: the check still gives its table and status.
set(ENV{KAVRO_PROGRAM_DIR} ${WORK_DIR}/remote)
foreach(display "" ":999")
    set(ENV{DISPLAY} "${display}")
    run(${RUN_DIR}/kavro --check)
    if(NOT RC EQUAL 0 OR NOT OUT MATCHES "note +screen +no display here" OR NOT OUT MATCHES "ok +exam ")
        message(FATAL_ERROR "--check with the display \"${display}\" (${RC}): ${OUT}${ERR}")
    endif()
endforeach()
unset(ENV{DISPLAY})
unset(ENV{KAVRO_PROGRAM_DIR})

set(ENV{QT_QPA_PLATFORM} offscreen)
run(${RUN_DIR}/kavro --check ${WORK_DIR}/no-such-exam.fkv)
if(NOT RC EQUAL 1 OR NOT OUT MATCHES "FAIL +exam")
    message(FATAL_ERROR "--check on a missing exam must fail (${RC}): ${OUT}${ERR}")
endif()

# The installed layout: PREFIX/bin/kavro with PREFIX/share/kavro, and a lab directory of its own.
set(PREFIX ${WORK_DIR}/usr)
file(COPY ${RUN_DIR}/kavro DESTINATION ${PREFIX}/bin)
file(COPY ${RUN_DIR}/Language.fll ${RUN_DIR}/examples DESTINATION ${PREFIX}/share/kavro)
file(COPY ${RUN_DIR}/SetDefault/Rules.txt DESTINATION ${PREFIX}/share/kavro/SetDefault)
set(ENV{KAVRO_PROGRAM_DIR} ${WORK_DIR}/lab)
run(${PREFIX}/bin/kavro --check)
if(NOT RC EQUAL 0 OR NOT EXISTS ${WORK_DIR}/lab/Language.fll OR NOT EXISTS ${WORK_DIR}/lab/SetDefault/Rules.txt)
    message(FATAL_ERROR "an installed program's check of the demo (${RC}): ${OUT}${ERR}")
endif()
if(EXISTS ${WORK_DIR}/data/mime OR EXISTS ${WORK_DIR}/config/mimeapps.list)
    message(FATAL_ERROR "the check must not register file types")
endif()

# The network module lies in PREFIX/MODULE_DIR; without it a result server cannot be tried, and the check
# says so instead of failing in silence.
file(WRITE ${WORK_DIR}/servers.txt "[Setup]\nAllZ=0\nInfIP1=1\nIP1=127.0.0.1\n[V0]\nVopros=Q\nS1=a\nS2=b\n")
run(${RUN_DIR}/kavro-pack pack ${WORK_DIR}/servers.txt ${WORK_DIR}/servers.ukv)
run(${PREFIX}/bin/kavro --check ${WORK_DIR}/servers.ukv)
if(NOT RC EQUAL 1 OR NOT OUT MATCHES "FAIL +exam: result server 1 +127\\.0\\.0\\.1:[0-9]+: cannot be tried: .*/${MODULE_DIR}/kavro-network\\.so is missing")
    message(FATAL_ERROR "a check without the network module (${RC}): ${OUT}${ERR}")
endif()
file(COPY ${RUN_DIR}/../${MODULE_DIR}/ DESTINATION ${PREFIX}/${MODULE_DIR})
run(${PREFIX}/bin/kavro --check ${WORK_DIR}/servers.ukv)
if(NOT OUT MATCHES "exam: result server 1 +127\\.0\\.0\\.1:[0-9]+" OR OUT MATCHES "cannot be tried")
    message(FATAL_ERROR "a check with the network module (${RC}): ${OUT}${ERR}")
endif()

# An examinee outside the lab's group: the lab directory refuses this account. The check names the group,
# and the exam does not start: its box names the directory and the group before anything is asked.
set(ENV{KAVRO_PROGRAM_DIR} ${WORK_DIR}/refusing)
run(${PREFIX}/bin/kavro --check)
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid EQUAL 0)
    # root writes everywhere: the examinee is nobody, who may read the program and the lab but write neither.
    set(AS_EXAMINEE setpriv --reuid=nobody --regid=nogroup --clear-groups)
    set(examinee nobody)
else()
    file(CHMOD ${WORK_DIR}/refusing DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
    execute_process(COMMAND id -un OUTPUT_VARIABLE examinee OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
run(${AS_EXAMINEE} ${PREFIX}/bin/kavro --check)
if(NOT RC EQUAL 1 OR NOT OUT MATCHES "FAIL +program directory +cannot create a file in [^\n]*refusing/?: examinee accounts must be in group kavro")
    message(FATAL_ERROR "the check of a lab directory this account cannot write (${RC}): ${OUT}${ERR}")
endif()
set(ENV{KAVRO_STARTUP_MARKER} 1)
run(${AS_EXAMINEE} ${PREFIX}/bin/kavro ${PREFIX}/share/kavro/examples/demo.ukv)
unset(ENV{KAVRO_STARTUP_MARKER})
if(NOT RC EQUAL 1 OR OUT MATCHES "painted"
   OR NOT OUT MATCHES "kavro: box: [^\n]*${examinee}[^\n]*refusing[^\n]*экзамен не начат"
   OR NOT OUT MATCHES "adduser ${examinee} kavro")
    message(FATAL_ERROR "a lab directory this account cannot write must stop the exam with its box (${RC}): ${OUT}${ERR}")
endif()
unset(ENV{KAVRO_PROGRAM_DIR})

# The service's database as a teacher tries to export it: a directory only the service enters is no missing
# database.
file(MAKE_DIRECTORY ${WORK_DIR}/private/monitor)
file(WRITE ${WORK_DIR}/private/monitor/kavro-monitor.sqlite "")
# root's 0700 keeps nobody out; another account keeps itself out with 0000.
if(uid EQUAL 0)
    execute_process(COMMAND chmod 0700 ${WORK_DIR}/private)
else()
    execute_process(COMMAND chmod 0000 ${WORK_DIR}/private)
endif()
run(${AS_EXAMINEE} ${RUN_DIR}/kavro-monitor export ${WORK_DIR}/none.csv
    --database ${WORK_DIR}/private/monitor/kavro-monitor.sqlite)
execute_process(COMMAND chmod 0700 ${WORK_DIR}/private)
if(NOT RC EQUAL 1 OR NOT ERR MATCHES "cannot read [^\n]*kavro-monitor.sqlite: Permission denied")
    message(FATAL_ERROR "an export the account may not read (${RC}): ${OUT}${ERR}")
endif()
run(${RUN_DIR}/kavro-monitor export ${WORK_DIR}/none.csv --database ${WORK_DIR}/no-such.sqlite)
if(NOT RC EQUAL 1 OR NOT ERR MATCHES "no database at")
    message(FATAL_ERROR "an export of no database (${RC}): ${OUT}${ERR}")
endif()
