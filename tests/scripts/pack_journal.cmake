# kavro-pack journal prints a journal directory's runs as UTF-8, with its unreadable lines as
# comments; text on a journal says it is plain text instead of printing noise with status 0.

set(PACK ${RUN_DIR}/kavro-pack)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/lab/report)
# The journals in Windows-1251, as the workstations write them; the first run's report is there
# (its name as Linux workstations give it, in UTF-8).
execute_process(COMMAND python3 -c "
import sys
d = sys.argv[1]
open(d + '/JTema.fqj', 'wb').write('1@phys.fkv@Физика@3@5\\r\\n'.encode('cp1251'))
open(d + '/Journal.fqj', 'wb').write(('05/03/06@10А@Иванов Иван@1@102@33@3@1_050306 Иванов Иван 1.fqr\\r\\n'
    '05/03/06@10А@Петров@1@000@0@0@\\r\\n05/03/06@10А@Сидо').encode('cp1251'))
open(d + '/report/1_050306 Иванов Иван 1.fqr', 'wb').write(b'x')
" ${WORK_DIR}/lab RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot write the journals")
endif()

execute_process(COMMAND ${PACK} journal ${WORK_DIR}/lab RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "journal failed (${rc}): ${err}")
endif()
foreach(expected
        "2006-03-05\t10А\tИванов Иван\t1 Физика\t102\t1\t1\t1\t0\t33\t3\t1_050306 Иванов Иван 1.fqr\n"
        "2006-03-05\t10А\tПетров\t1 Физика\t000\t0\t0\t0\t3\t\tnot finished\t\n"
        "# Journal.fqj line 3: torn"
        "# 2 runs, 1 lines not read")
    string(FIND "${out}" "${expected}" at)
    if(at LESS 0)
        message(FATAL_ERROR "journal output lacks '${expected}':\n${out}")
    endif()
endforeach()

foreach(args "text;${WORK_DIR}/lab/Journal.fqj" "text;${WORK_DIR}/lab/JTema.fqj;--key-role;report")
    execute_process(COMMAND ${PACK} ${args} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "is a journal: plain Windows-1251 text, not scrambled" OR NOT out STREQUAL "")
        message(FATAL_ERROR "text ${args} gave ${rc}, '${out}', '${err}'")
    endif()
endforeach()

execute_process(COMMAND ${PACK} journal ${WORK_DIR}/nowhere RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "Journal.fqj")
    message(FATAL_ERROR "journal of a missing directory gave ${rc}: ${err}")
endif()
