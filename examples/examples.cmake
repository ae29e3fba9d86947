# The demo exams, packed by kavro-pack into the runnable folder at build time:
#   examples/demo.ukv            uniform exam: demo/demo.txt with the pictures beside it
#   examples/plain/science.fkv   question file: plain/science.txt scrambled, its pictures copied beside it

if(NOT TARGET kavro-pack)
    return()
endif()

set(KAVRO_EXAMPLES_SOURCE ${CMAKE_SOURCE_DIR}/examples)
set(KAVRO_EXAMPLES_OUT ${KAVRO_RUN_DIR}/examples)
# A sanitizer build of kavro-pack must not fail the build over Qt's process-lifetime allocations.
set(KAVRO_PACK_RUN ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:kavro-pack>)

file(GLOB KAVRO_DEMO_PICTURES CONFIGURE_DEPENDS
    ${KAVRO_EXAMPLES_SOURCE}/demo/*.bmp ${KAVRO_EXAMPLES_SOURCE}/demo/*.jpg ${KAVRO_EXAMPLES_SOURCE}/demo/*.ico
    ${KAVRO_EXAMPLES_SOURCE}/demo/*.wmf ${KAVRO_EXAMPLES_SOURCE}/demo/*.emf)

add_custom_command(
    OUTPUT ${KAVRO_EXAMPLES_OUT}/demo.ukv
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVRO_EXAMPLES_OUT}
    COMMAND ${KAVRO_PACK_RUN} pack ${KAVRO_EXAMPLES_SOURCE}/demo/demo.txt ${KAVRO_EXAMPLES_OUT}/demo.ukv
            --pictures ${KAVRO_EXAMPLES_SOURCE}/demo
    DEPENDS ${KAVRO_EXAMPLES_SOURCE}/demo/demo.txt ${KAVRO_DEMO_PICTURES} kavro-pack
    COMMENT "Packing the demo exam"
    VERBATIM)

set(KAVRO_SCIENCE_PICTURES circle.bmp square.bmp clock.jpg)
set(KAVRO_SCIENCE_OUTPUTS ${KAVRO_EXAMPLES_OUT}/plain/science.fkv)
set(KAVRO_SCIENCE_SOURCES)
foreach(picture IN LISTS KAVRO_SCIENCE_PICTURES)
    list(APPEND KAVRO_SCIENCE_OUTPUTS ${KAVRO_EXAMPLES_OUT}/plain/${picture})
    list(APPEND KAVRO_SCIENCE_SOURCES ${KAVRO_EXAMPLES_SOURCE}/demo/${picture})
endforeach()

add_custom_command(
    OUTPUT ${KAVRO_SCIENCE_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAVRO_EXAMPLES_OUT}/plain
    COMMAND ${KAVRO_PACK_RUN} scramble ${KAVRO_EXAMPLES_SOURCE}/plain/science.txt
            ${KAVRO_EXAMPLES_OUT}/plain/science.fkv
    COMMAND ${CMAKE_COMMAND} -E copy ${KAVRO_SCIENCE_SOURCES} ${KAVRO_EXAMPLES_OUT}/plain/
    DEPENDS ${KAVRO_EXAMPLES_SOURCE}/plain/science.txt ${KAVRO_SCIENCE_SOURCES} kavro-pack
    COMMENT "Scrambling the plain question file example"
    VERBATIM)

add_custom_target(examples ALL DEPENDS ${KAVRO_EXAMPLES_OUT}/demo.ukv ${KAVRO_SCIENCE_OUTPUTS})
