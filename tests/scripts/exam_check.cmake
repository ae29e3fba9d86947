# kavro-pack check on the shipped examples and on broken exams; pack and scramble write nothing for an
# exam with errors unless --force, and name a picture they cannot decode.

set(PACK ${RUN_DIR}/kavro-pack)
set(PICTURES ${SOURCE_DIR}/examples/demo)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs a command and expects its status; OUT and ERR hold what it printed.
function(run expected)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL expected)
        message(FATAL_ERROR "status ${rc} instead of ${expected}: ${ARGN}\n${out}\n${err}")
    endif()
    set(OUT "${out}" PARENT_SCOPE)
    set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "'${pattern}' not in:\n${text}")
    endif()
endfunction()

# Every shipped exam, as source and as the files the build made, is free of errors.
run(0 ${PACK} check ${SOURCE_DIR}/examples/demo/demo.txt ${SOURCE_DIR}/examples/plain/science.txt
    ${SOURCE_DIR}/examples/manager/arithmetic.txt ${SOURCE_DIR}/examples/reference/reference.txt --pictures ${PICTURES})
run(0 ${PACK} check ${RUN_DIR}/examples/demo.ukv ${RUN_DIR}/examples/reference.ukv ${RUN_DIR}/examples/arithmetic.fkv
    ${RUN_DIR}/examples/plain/science.fkv)

# A broken exam: errors in the compilers' form, status 1.
configure_file(${PICTURES}/circle.bmp ${WORK_DIR}/circle.bmp COPYONLY)
file(WRITE ${WORK_DIR}/broken.png "not a png at all")
set(BROKEN "[Setup]\nAllZ=1\nSpisok=0\nBolNotKnw=1\n[V0]\nVopros=Q\nForm=2\nS1=a\nS2=b\nP1=circle.bmp\nP2=broken.png\n")
file(WRITE ${WORK_DIR}/exam.txt "${BROKEN}")
run(1 ${PACK} check ${WORK_DIR}/exam.txt)
expect("${OUT}" "exam.txt:2: error: AllZ=1 asks 2 questions")
expect("${OUT}" "exam.txt:4: error: unknown key \"BolNotKnw\" in \\[Setup\\] \\(did you mean BolNotKnow\\?\\)")
expect("${OUT}" "exam.txt:11: error: question 1 \\[V0\\]: P2=broken.png: the picture cannot be decoded")

# The messages follow the system's language; the compilers' form stays.
set(ENV{LANG} ru_RU.UTF-8)
set(ENV{LC_ALL} ru_RU.UTF-8)
run(1 ${PACK} check ${WORK_DIR}/exam.txt)
unset(ENV{LANG})
unset(ENV{LC_ALL})
expect("${OUT}" "exam.txt:4: error: неизвестный ключ \"BolNotKnw\" в \\[Setup\\] \\(может быть, BolNotKnow\\?\\)")
expect("${OUT}" "exam.txt:11: error: вопрос 1 \\[V0\\]: P2=broken.png: картинку не удаётся декодировать")

# A file that cannot be read gives status 2, whatever the others give.
run(2 ${PACK} check ${WORK_DIR}/exam.txt ${WORK_DIR}/nothing.ukv)
expect("${ERR}" "nothing.ukv: error: cannot be read")

# pack and scramble refuse and write nothing; --force writes and still names the picture.
run(1 ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/exam.ukv)
expect("${ERR}" "^kavro-pack: .*exam.txt has errors, nothing written")
expect("${ERR}" "broken.png: the picture cannot be decoded")
run(1 ${PACK} scramble ${WORK_DIR}/exam.txt ${WORK_DIR}/exam.fkv)
if(EXISTS ${WORK_DIR}/exam.ukv OR EXISTS ${WORK_DIR}/exam.fkv)
    message(FATAL_ERROR "a refused exam was written")
endif()
run(0 ${PACK} pack ${WORK_DIR}/exam.txt ${WORK_DIR}/exam.ukv --force)
expect("${ERR}" "exam.txt:11: error: question 1 \\[V0\\]: P2=broken.png: the picture cannot be decoded")
run(1 ${PACK} check ${WORK_DIR}/exam.ukv)
expect("${OUT}" "exam.ukv:11: error: .*cannot be decoded")

# Warnings alone do not stop pack: a list-only exam is packed, and the warning says how to allow typing.
file(WRITE ${WORK_DIR}/list.txt "[Setup]\nAllZ=0\n[V0]\nVopros=Q\nS1=a\nS2=b\n")
run(0 ${PACK} pack ${WORK_DIR}/list.txt ${WORK_DIR}/list.ukv)
expect("${ERR}" "list.txt:1: warning: registration is list-only .*Spisok=0")
if(NOT EXISTS ${WORK_DIR}/list.ukv)
    message(FATAL_ERROR "an exam with warnings only was not packed")
endif()

# A picture named by its absolute path is found there by check, pack and scramble, and scramble copies
# it beside the question file, where a workstation looks for it.
file(MAKE_DIRECTORY ${WORK_DIR}/elsewhere ${WORK_DIR}/out)
configure_file(${PICTURES}/circle.bmp ${WORK_DIR}/elsewhere/Circle.bmp COPYONLY)
file(WRITE ${WORK_DIR}/absolute.txt
     "[Setup]\nAllZ=0\nSpisok=0\n[V0]\nVopros=Q\nForm=2\nS1=a\nS2=b\nP1=${WORK_DIR}/elsewhere/Circle.bmp\nP2=circle.bmp\n")
run(0 ${PACK} check ${WORK_DIR}/absolute.txt)
if(OUT MATCHES "not found")
    message(FATAL_ERROR "a picture at its absolute path is not found:\n${OUT}")
endif()
run(0 ${PACK} scramble ${WORK_DIR}/absolute.txt ${WORK_DIR}/out/absolute.fkv)
if(NOT EXISTS ${WORK_DIR}/out/Circle.bmp)
    message(FATAL_ERROR "scramble left the picture at its absolute path only")
endif()
run(0 ${PACK} check ${WORK_DIR}/out/absolute.fkv)

# roster: the examinee list from a class list, in CSV order; a name Windows-1251 lacks writes nothing.
file(WRITE ${WORK_DIR}/class.csv "group,name\r\n7А,Иванов Иван\r\n7А,\"Петров, Пётр\"\r\n")
run(0 ${PACK} roster ${WORK_DIR}/class.csv ${WORK_DIR}/JSpisok.fqj)
file(READ ${WORK_DIR}/JSpisok.fqj roster HEX)
# "7А@Иванов Иван" and "7А@Петров, Пётр" in Windows-1251 with CR LF.
if(NOT roster STREQUAL "37c040c8e2e0edeee220c8e2e0ed0d0a37c040cfe5f2f0eee22c20cfb8f2f00d0a")
    message(FATAL_ERROR "the examinee list is not what the program reads: ${roster}")
endif()
file(WRITE ${WORK_DIR}/greek.csv "group,name\n7А,Иванов\n7А,Ωмега\n")
run(1 ${PACK} roster ${WORK_DIR}/greek.csv ${WORK_DIR}/greek.fqj)
expect("${ERR}" "greek.csv:3: error: Ω \\(U\\+03A9\\) cannot be written in Windows-1251")
if(EXISTS ${WORK_DIR}/greek.fqj)
    message(FATAL_ERROR "a refused class list was written")
endif()

# import: GIFT, Aiken and Moodle XML become exams that check clean, pictures decoded; what is left out
# is a warning at its line.
foreach(case "physics.gift;4;physics.gift:22: warning: question not carried: 6 answers"
             "chemistry.txt;2;chemistry.txt:21: warning: question not carried: no ANSWER line"
             "biology.xml;4;biology.xml:34: warning: question not carried: of type truefalse")
    list(GET case 0 source)
    list(GET case 1 count)
    list(GET case 2 note)
    file(MAKE_DIRECTORY ${WORK_DIR}/import-${source})
    run(0 ${PACK} import ${SOURCE_DIR}/tests/data/import/${source} ${WORK_DIR}/import-${source}/exam.txt)
    expect("${ERR}" "${note}")
    expect("${ERR}" "${count} questions written")
    run(0 ${PACK} check ${WORK_DIR}/import-${source}/exam.txt)
    if(NOT OUT STREQUAL "")
        message(FATAL_ERROR "the imported ${source} does not check clean:\n${OUT}")
    endif()
endforeach()
foreach(picture cell.png cell-2.png green.png blue.png)
    if(NOT EXISTS ${WORK_DIR}/import-biology.xml/${picture})
        message(FATAL_ERROR "the picture ${picture} of the Moodle questions was not written beside the exam")
    endif()
endforeach()
file(WRITE ${WORK_DIR}/nothing.gift "Only a description.\n")
run(1 ${PACK} import ${WORK_DIR}/nothing.gift ${WORK_DIR}/nothing.txt)
if(EXISTS ${WORK_DIR}/nothing.txt)
    message(FATAL_ERROR "an import that carried nothing wrote a file")
endif()

# print: the exam on paper, read back as text: every question, in the examinee's numbering, and the key.
run(0 ${PACK} print ${RUN_DIR}/examples/reference.ukv ${WORK_DIR}/reference.pdf --key)
execute_process(COMMAND pdftotext -enc UTF-8 ${WORK_DIR}/reference.pdf - RESULT_VARIABLE rc OUTPUT_VARIABLE pdf)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pdftotext cannot read the PDF (status ${rc})")
endif()
foreach(question "1. Сколько сторон у пятиугольника?" "2. Сколько градусов в прямом угле?"
                 "3. Какая из фигур — шестиугольник?" "4. Который час показывают часы?"
                 "5. Сколько углов у фигуры на картинке?" "6. Где на картинке треугольник?"
                 "Answer key" "1. 3\\) Пять" "2. 2\\) 90" "3. 4\\) Шестиугольник" "4. 1\\) Три часа" "6. 1\\) Эта фигура")
    expect("${pdf}" "${question}")
endforeach()
execute_process(COMMAND pdfimages -list ${WORK_DIR}/reference.pdf OUTPUT_VARIABLE images)
if(images MATCHES " jpeg ")
    message(FATAL_ERROR "the pictures were stored lossily:\n${images}")
endif()
run(0 ${PACK} print ${RUN_DIR}/examples/reference.ukv ${WORK_DIR}/questions.pdf)
execute_process(COMMAND pdftotext -enc UTF-8 ${WORK_DIR}/questions.pdf - OUTPUT_VARIABLE pdf)
if(pdf MATCHES "Answer key")
    message(FATAL_ERROR "an answer key was printed without --key")
endif()
