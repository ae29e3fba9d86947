# kavro-editor --render as a teacher runs it: pages of the example exam written as PNG pictures of the
# screen size asked for, with no display at all; a page the exam lacks writes nothing.

set(EDITOR ${RUN_DIR}/kavro-editor)
set(EXAM ${RUN_DIR}/examples/reference.ukv)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs the editor with neither a display nor a platform named, and expects its status.
function(render expected)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                            ${EDITOR} --render ${ARGN}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL expected)
        message(FATAL_ERROR "status ${rc} instead of ${expected}: ${ARGN}\n${out}\n${err}")
    endif()
    set(ERR "${err}" PARENT_SCOPE)
endfunction()

# The width and height a PNG file's header gives, as "WxH".
function(png_size file result)
    file(READ ${file} signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        message(FATAL_ERROR "${file} is not a PNG picture")
    endif()
    file(READ ${file} width OFFSET 16 LIMIT 4 HEX)
    file(READ ${file} height OFFSET 20 LIMIT 4 HEX)
    math(EXPR width "0x${width}")
    math(EXPR height "0x${height}")
    set(${result} "${width}x${height}" PARENT_SCOPE)
endfunction()

foreach(case "title;1024x768" "instructions;1366x768" "question:0;1920x1080" "question:3;1024x768")
    list(GET case 0 page)
    list(GET case 1 screen)
    string(REPLACE ":" "-" name "${page}-${screen}.png")
    render(0 ${EXAM} --page ${page} --screen ${screen} --out ${WORK_DIR}/${name})
    png_size(${WORK_DIR}/${name} size)
    if(NOT size STREQUAL screen)
        message(FATAL_ERROR "${name} is ${size}, not ${screen}")
    endif()
endforeach()

render(1 ${EXAM} --page question:6 --screen 1024x768 --out ${WORK_DIR}/none.png)
if(EXISTS ${WORK_DIR}/none.png OR NOT ERR MATCHES "no question 6")
    message(FATAL_ERROR "a question the exam lacks: ${ERR}")
endif()
