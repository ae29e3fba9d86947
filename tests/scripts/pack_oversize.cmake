# A file larger than kavro-pack may hold is refused with a clear message and status 1, never an
# allocation failure. The file is sparse, so it costs no disk; the address space is limited by prlimit.

set(PACK ${RUN_DIR}/kavro-pack)
if(SANITIZE)
    # The sanitizers reserve more address space than any limit the test could set.
    message(STATUS "skipped under the sanitizers")
    return()
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND python3 -c "import sys; open(sys.argv[1], 'wb').truncate(2 << 30)" ${WORK_DIR}/huge.fkv
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot make the sparse file")
endif()
execute_process(COMMAND prlimit --as=1073741824 ${PACK} text ${WORK_DIR}/huge.fkv
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE ${WORK_DIR}/huge.fkv)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "huge.fkv is too large to be read into memory \\(2147483648 bytes\\)")
    message(FATAL_ERROR "text of a 2 GB file under a 1 GB limit gave ${rc}, '${out}', '${err}'")
endif()
