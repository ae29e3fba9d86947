# kavro-pack end to end: pack and unpack give the files back, bad input fails with a message that
# says what is wrong, inputs are never overwritten, hostile entry names stay inside the output
# directory, and a container written by another zlib implementation reads back.

set(PACK ${RUN_DIR}/kavro-pack)
set(MAKE_CONTAINER ${CMAKE_CURRENT_LIST_DIR}/make_container.py)
set(ENV{KAVRO_EXAM_KEY} "Test key: Ключ-1251")
set(ENV{KAVRO_MANAGER_KEY} "manager test key")
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/pics)

function(run_ok)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${err}")
    endif()
    set(OUT "${out}" PARENT_SCOPE)
endfunction()

# Runs a command that must fail with a "kavro-pack: ..." message matching `pattern`.
function(run_fails pattern)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0)
        message(FATAL_ERROR "succeeded but should fail: ${ARGN}")
    endif()
    if(NOT err MATCHES "^kavro-pack: " OR NOT err MATCHES "${pattern}")
        message(FATAL_ERROR "message for ${ARGN} does not match '${pattern}':\n${err}")
    endif()
endfunction()

function(same_file a b)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${a} and ${b} differ")
    endif()
endfunction()

# --- pack, unpack, compare -------------------------------------------------------------------
# Two pictures: one named with a Windows path, one whose file differs in letter case from its name;
# P3 is too short to count as a picture.
configure_file(${SOURCE_DIR}/examples/demo/circle.bmp ${WORK_DIR}/pics/one.bmp COPYONLY)
configure_file(${SOURCE_DIR}/examples/demo/triangle.jpg ${WORK_DIR}/pics/Two.JPG COPYONLY)
set(EXAM "[Setup]\nAllZ=1\nCEdit=Проверка «упаковки»\n\n[V0]\nForm=2\nS1=Круг\nS2=Квадрат\nP1=C:\\Авторы\\one.bmp\nP3=a.b\n[V1]\nForm=3\nS1=да\nS2=нет\nP1=two.jpg\n")
file(WRITE ${WORK_DIR}/exam.txt "${EXAM}")

foreach(variant compressed plain)
    set(extra)
    if(variant STREQUAL plain)
        set(extra --plain-container)
    endif()
    run_ok(${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/${variant}.ukv --pictures ${WORK_DIR}/pics ${extra})
    run_ok(${PACK} unpack ${WORK_DIR}/${variant}.ukv ${WORK_DIR}/${variant})
    same_file(${WORK_DIR}/exam.txt ${WORK_DIR}/${variant}/exam.txt)
    same_file(${WORK_DIR}/pics/one.bmp ${WORK_DIR}/${variant}/one.bmp)
    same_file(${WORK_DIR}/pics/Two.JPG ${WORK_DIR}/${variant}/two.jpg)
    file(GLOB written RELATIVE ${WORK_DIR}/${variant} ${WORK_DIR}/${variant}/*)
    list(SORT written)
    if(NOT written STREQUAL "exam.txt;one.bmp;two.jpg")
        message(FATAL_ERROR "unpack wrote ${written}")
    endif()
    run_ok(${PACK} text ${WORK_DIR}/${variant}.ukv)
    if(NOT OUT STREQUAL EXAM)
        message(FATAL_ERROR "text of ${variant}.ukv:\n${OUT}")
    endif()
endforeach()

# The raw text is what the program reads: Windows-1251 with CR LF.
run_ok(${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/raw --raw)
file(READ ${WORK_DIR}/raw/exam.txt raw HEX)
string(HEX "[Setup]\r\nAllZ=1\r\nCEdit=" head)
string(FIND "${raw}" "${head}cff0eee2e5f0eae020abf3efe0eaeee2eae8bb0d0a" pos)
if(NOT pos EQUAL 0)
    message(FATAL_ERROR "raw exam text is not Windows-1251 with CR LF: ${raw}")
endif()

# --- bad sources ----------------------------------------------------------------------------
file(WRITE ${WORK_DIR}/snowman.txt "[Setup]\nAllZ=0\nCEdit=Снег ☃\n")
run_fails("line 3: .*U\\+2603" ${PACK} pack ${WORK_DIR}/snowman.txt ${WORK_DIR}/snowman.ukv)
file(WRITE ${WORK_DIR}/missing.txt "[Setup]\nAllZ=0\n[V0]\nS1=a\nS2=b\nP2=D:\\pics\\nowhere.bmp\n")
run_fails("nowhere\\.bmp" ${PACK} pack ${WORK_DIR}/missing.txt ${WORK_DIR}/missing.ukv)
foreach(bad snowman missing)
    if(EXISTS ${WORK_DIR}/${bad}.ukv)
        message(FATAL_ERROR "a failed pack left ${bad}.ukv")
    endif()
endforeach()

# --- inputs are never overwritten --------------------------------------------------------------
file(MAKE_DIRECTORY ${WORK_DIR}/sub)
file(CREATE_LINK ${WORK_DIR}/exam.txt ${WORK_DIR}/link.txt SYMBOLIC)
run_fails("overwrite" ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/sub/../exam.txt --pictures ${WORK_DIR}/pics)
run_fails("overwrite" ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/link.txt --pictures ${WORK_DIR}/pics)
run_fails("overwrite" ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/pics/one.bmp --pictures ${WORK_DIR}/pics)
run_fails("overwrite" ${PACK} scramble ${WORK_DIR}/exam.txt ${WORK_DIR}/exam.txt)
run_fails("overwrite" ${PACK} unscramble ${WORK_DIR}/compressed.ukv ${WORK_DIR}/compressed.ukv)
file(READ ${WORK_DIR}/exam.txt after)
if(NOT after STREQUAL EXAM)
    message(FATAL_ERROR "exam.txt was changed")
endif()
same_file(${SOURCE_DIR}/examples/demo/circle.bmp ${WORK_DIR}/pics/one.bmp)

# --- hostile entry names ---------------------------------------------------------------------
file(WRITE ${WORK_DIR}/payload.bin "payload")
file(MAKE_DIRECTORY ${WORK_DIR}/hostile)
run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/hostile.ukv --text ${WORK_DIR}/exam.txt
    --entry "../../escaped1.bin" ${WORK_DIR}/payload.bin
    --entry "/tmp/kavro-escaped2.bin" ${WORK_DIR}/payload.bin
    --entry "C:\\Windows\\..\\escaped3.bin" ${WORK_DIR}/payload.bin
    --entry "C:escaped4.bin" ${WORK_DIR}/payload.bin)
run_ok(${PACK} unpack ${WORK_DIR}/hostile.ukv ${WORK_DIR}/hostile/out)
foreach(n 1 3 4)
    same_file(${WORK_DIR}/payload.bin ${WORK_DIR}/hostile/out/escaped${n}.bin)
endforeach()
same_file(${WORK_DIR}/payload.bin ${WORK_DIR}/hostile/out/kavro-escaped2.bin)
file(GLOB_RECURSE everything RELATIVE ${WORK_DIR} ${WORK_DIR}/*escaped*)
list(LENGTH everything found)
if(NOT found EQUAL 4)
    message(FATAL_ERROR "entries were written outside the output directory: ${everything}")
endif()

# Two entries that become one file name with different bytes: refused, and nothing is written.
run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/clash.ukv --text ${WORK_DIR}/exam.txt
    --entry "a\\same.bin" ${WORK_DIR}/payload.bin --entry "b/same.bin" ${WORK_DIR}/exam.txt)
run_fails("same\\.bin" ${PACK} unpack ${WORK_DIR}/clash.ukv ${WORK_DIR}/clash)
if(EXISTS ${WORK_DIR}/clash/exam.txt)
    message(FATAL_ERROR "a refused unpack wrote files")
endif()
run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/dots.ukv --entry ".." ${WORK_DIR}/payload.bin)
run_fails("no usable file name" ${PACK} unpack ${WORK_DIR}/dots.ukv ${WORK_DIR}/dots)
# The longest name an entry can have is cut in the message.
string(REPEAT "/" 65535 slashes)
run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/long.ukv --entry "${slashes}" ${WORK_DIR}/payload.bin)
execute_process(COMMAND ${PACK} unpack ${WORK_DIR}/long.ukv ${WORK_DIR}/long ERROR_VARIABLE err)
string(LENGTH "${err}" length)
if(NOT err MATCHES "no usable file name" OR NOT err MATCHES "\\(65535 characters\\)" OR length GREATER 400)
    message(FATAL_ERROR "the message for a long entry name is not cut:\n${err}")
endif()

# --- a container from Python's zlib, scrambled with the XOR variant, both key orders --------------
foreach(header 47 48)
    run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/python${header}.ukv --header ${header} --text ${WORK_DIR}/exam.txt
        --entry "C:\\Авторы\\one.bmp" ${WORK_DIR}/pics/one.bmp)
    run_ok(${PACK} text ${WORK_DIR}/python${header}.ukv)
    if(NOT OUT STREQUAL EXAM)
        message(FATAL_ERROR "text of the container written by python (header ${header}):\n${OUT}")
    endif()
    run_ok(${PACK} unpack ${WORK_DIR}/python${header}.ukv ${WORK_DIR}/python${header})
    same_file(${WORK_DIR}/pics/one.bmp ${WORK_DIR}/python${header}/one.bmp)
endforeach()

# --- unpack never writes through links, never overwrites unasked, and writes all or nothing -------
file(MAKE_DIRECTORY ${WORK_DIR}/linked ${WORK_DIR}/outside)
file(CREATE_LINK ${WORK_DIR}/outside/escaped.txt ${WORK_DIR}/linked/exam.txt SYMBOLIC)
run_fails("exam\\.txt already exists" ${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/linked)
file(GLOB written RELATIVE ${WORK_DIR}/linked ${WORK_DIR}/linked/*)
if(NOT written STREQUAL "exam.txt" OR EXISTS ${WORK_DIR}/outside/escaped.txt)
    message(FATAL_ERROR "a refused unpack wrote ${written} or through the link")
endif()
run_ok(${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/linked --force)
if(IS_SYMLINK ${WORK_DIR}/linked/exam.txt OR EXISTS ${WORK_DIR}/outside/escaped.txt)
    message(FATAL_ERROR "unpack --force wrote through the link instead of replacing it")
endif()
same_file(${WORK_DIR}/exam.txt ${WORK_DIR}/linked/exam.txt)
# Files already there stay as they were unless --force.
file(WRITE ${WORK_DIR}/compressed/one.bmp "mine")
run_fails("compressed/exam\\.txt already exists" ${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/compressed)
file(READ ${WORK_DIR}/compressed/one.bmp mine)
if(NOT mine STREQUAL "mine")
    message(FATAL_ERROR "unpack overwrote an existing file")
endif()
run_ok(${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/compressed --force)
same_file(${WORK_DIR}/pics/one.bmp ${WORK_DIR}/compressed/one.bmp)
# A write that fails half-way (the file size limit; SIGXFSZ ignored, so writes fail with EFBIG) leaves
# neither the output directory nor anything beside it, nor new files in an existing one.
file(MAKE_DIRECTORY ${WORK_DIR}/limited)
foreach(out ${WORK_DIR}/limited/new ${WORK_DIR}/limited)
    execute_process(COMMAND sh -c "trap '' XFSZ; exec prlimit --fsize=700 \"$0\" unpack \"$1\" \"$2\""
        ${PACK} ${WORK_DIR}/compressed.ukv ${out} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "file too large")
        message(FATAL_ERROR "unpack past the file size limit: ${rc} ${err}")
    endif()
    file(GLOB_RECURSE left LIST_DIRECTORIES true ${WORK_DIR}/limited/*)
    if(left)
        message(FATAL_ERROR "a failed unpack left ${left}")
    endif()
endforeach()
# Messages say what is wrong.
run_fails("compressed: is a directory" ${PACK} unpack ${WORK_DIR}/compressed ${WORK_DIR}/x)
run_fails("nothing\\.ukv: no such file" ${PACK} unpack ${WORK_DIR}/nothing.ukv ${WORK_DIR}/x)
run_fails("exam\\.txt: not a directory" ${PACK} unpack ${WORK_DIR}/compressed.ukv ${WORK_DIR}/exam.txt)
run_fails("compressed: is a directory" ${PACK} scramble ${WORK_DIR}/exam.txt ${WORK_DIR}/compressed)
# Permission is only refused to someone else than root: drop to nobody where we are root. That user must
# reach the program and its input wherever the tree lies (a private directory too), so both are copied
# to a directory of their own in /tmp that everyone may pass through.
set(AS_OTHER)
set(OTHER_DIR ${WORK_DIR})
set(OTHER_PACK ${PACK})
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
    set(AS_OTHER setpriv --reuid=65534 --regid=65534 --clear-groups)
    execute_process(COMMAND mktemp -d /tmp/kavro-pack-other.XXXXXX OUTPUT_VARIABLE OTHER_DIR
        OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "no directory for another user in /tmp")
    endif()
    file(CHMOD ${OTHER_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    file(COPY ${PACK} ${WORK_DIR}/compressed.ukv DESTINATION ${OTHER_DIR})
    set(OTHER_PACK ${OTHER_DIR}/kavro-pack)
endif()
file(CHMOD ${OTHER_DIR}/compressed.ukv PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(MAKE_DIRECTORY ${OTHER_DIR}/closed)
file(COPY ${OTHER_DIR}/compressed.ukv DESTINATION ${OTHER_DIR}/closed)
file(CHMOD ${OTHER_DIR}/closed DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
file(CHMOD ${OTHER_DIR}/closed/compressed.ukv PERMISSIONS OWNER_READ)
run_fails("compressed\\.ukv: permission denied" ${AS_OTHER} ${OTHER_PACK} unpack ${OTHER_DIR}/closed/compressed.ukv
    ${OTHER_DIR}/x)
run_fails("closed/out: permission denied" ${AS_OTHER} ${OTHER_PACK} unpack ${OTHER_DIR}/compressed.ukv
    ${OTHER_DIR}/closed/out)
file(CHMOD ${OTHER_DIR}/closed DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
if(NOT OTHER_DIR STREQUAL WORK_DIR)
    file(REMOVE_RECURSE ${OTHER_DIR})
endif()

# --- a container that inflates past the limit is damage, for the tool as for the program -----------
file(WRITE ${WORK_DIR}/zeros.bin "")
execute_process(COMMAND python3 -c "import sys; open(sys.argv[1], 'wb').write(bytes(3 << 20))" ${WORK_DIR}/zeros.bin)
run_ok(python3 ${MAKE_CONTAINER} ${WORK_DIR}/bomb.ukv --text ${WORK_DIR}/exam.txt --entry zeros.bin ${WORK_DIR}/zeros.bin)
set(ENV{KAVRO_INFLATE_LIMIT} 1M)
run_fails("The data are damaged" ${PACK} unpack ${WORK_DIR}/bomb.ukv ${WORK_DIR}/bomb)
run_fails("The data are damaged" ${PACK} text ${WORK_DIR}/bomb.ukv)
set(ENV{KAVRO_INFLATE_LIMIT} 4M)
run_ok(${PACK} unpack ${WORK_DIR}/bomb.ukv ${WORK_DIR}/bomb)
same_file(${WORK_DIR}/zeros.bin ${WORK_DIR}/bomb/zeros.bin)
unset(ENV{KAVRO_INFLATE_LIMIT})

# --- question files ---------------------------------------------------------------------------
run_ok(${PACK} scramble ${WORK_DIR}/exam.txt ${WORK_DIR}/exam.fkv)
file(READ ${WORK_DIR}/exam.fkv scrambled LIMIT 7)
if(scrambled STREQUAL "[Setup]")
    message(FATAL_ERROR "scramble wrote plain text")
endif()
run_ok(${PACK} unscramble ${WORK_DIR}/exam.fkv ${WORK_DIR}/back.txt)
same_file(${WORK_DIR}/exam.txt ${WORK_DIR}/back.txt)
# The share password of an exam is hidden by text, kept by unscramble (the fragment has no questions:
# --force writes it despite the check).
file(WRITE ${WORK_DIR}/share.txt "[Setup]\nDbNet=1\nPaswDbNet=hunter2\npaswdbnet=\n")
run_ok(${PACK} scramble ${WORK_DIR}/share.txt ${WORK_DIR}/share.fkv --force)
run_ok(${PACK} text ${WORK_DIR}/share.fkv)
if(NOT OUT STREQUAL "[Setup]\nDbNet=1\nPaswDbNet=***\npaswdbnet=\n")
    message(FATAL_ERROR "share password shown by text:\n${OUT}")
endif()
run_ok(${PACK} unscramble ${WORK_DIR}/share.fkv ${WORK_DIR}/share-back.txt)
same_file(${WORK_DIR}/share.txt ${WORK_DIR}/share-back.txt)
# A plain question file is passed through.
file(WRITE ${WORK_DIR}/plain.fkv "[Setup]\r\nAllZ=0\r\n")
run_ok(${PACK} unscramble ${WORK_DIR}/plain.fkv ${WORK_DIR}/plain-back.txt --raw)
same_file(${WORK_DIR}/plain.fkv ${WORK_DIR}/plain-back.txt)

# --- subject-manager files --------------------------------------------------------------------
file(WRITE ${WORK_DIR}/subjects.txt "Физика@\\\\server\\exams\\physics.ukv@user@s3cret@Первый курс\n\nХимия@chemistry.fkv\n")
run_ok(${PACK} manager ${WORK_DIR}/subjects.txt ${WORK_DIR}/subjects.fqm)
run_ok(${PACK} text ${WORK_DIR}/subjects.fqm)
if(NOT OUT STREQUAL "Физика@\\\\server\\exams\\physics.ukv@user@***@Первый курс\nХимия@chemistry.fkv\n")
    message(FATAL_ERROR "manager file text (password hidden):\n${OUT}")
endif()
run_ok(${PACK} text ${WORK_DIR}/subjects.fqm --show-secrets)
if(NOT OUT MATCHES "@user@s3cret@")
    message(FATAL_ERROR "--show-secrets did not show the password:\n${OUT}")
endif()
# Read with the wrong key role the same bytes give something else.
run_ok(${PACK} text ${WORK_DIR}/subjects.fqm --key-role report)
if(OUT MATCHES "Физика")
    message(FATAL_ERROR "the report key read a manager file")
endif()
file(WRITE ${WORK_DIR}/bad-subjects.txt "Физика@a.ukv\n@b.ukv\n")
run_fails("line 2: .*caption" ${PACK} manager ${WORK_DIR}/bad-subjects.txt ${WORK_DIR}/bad.fqm)
file(WRITE ${WORK_DIR}/bad-subjects.txt "a@b@c@d@e@f@g@h\n")
run_fails("line 1: more than 7" ${PACK} manager ${WORK_DIR}/bad-subjects.txt ${WORK_DIR}/bad.fqm)

# --- command line -----------------------------------------------------------------------------
run_fails("key-role" ${PACK} text ${WORK_DIR}/exam.txt)
run_fails("unknown option" ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/x.ukv --bogus)
run_fails("expected 2 arguments" ${PACK} unpack ${WORK_DIR}/compressed.ukv)
foreach(command pack unpack scramble unscramble manager text)
    run_ok(${PACK} ${command} --help)
    if(NOT OUT MATCHES "^usage: kavro-pack ${command}")
        message(FATAL_ERROR "${command} --help:\n${OUT}")
    endif()
endforeach()
