# ctest unity_sealed: the sources classified and batched again give the batches this tree was
# configured with; otherwise the tree must be configured again before its batches can be trusted.
execute_process(COMMAND ${PYTHON} ${ROOT}/cmake/unity.py keys --from ${BUILD}/unity-candidates.txt
                OUTPUT_VARIABLE now RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake/unity.py failed")
endif()
file(READ ${BUILD}/unity-keys.txt then)
string(STRIP "${now}" now)
string(STRIP "${then}" then)
if(NOT now STREQUAL then)
    message(FATAL_ERROR "The test sources' seals or shadowing headers changed since ${BUILD} was configured: "
                        "configure it again (cmake ${BUILD}) so no file shares a unit it should not.")
endif()
# The files batched by what they name: the libraries', and the test programs' unsealed ones.
foreach(name size flags IN ZIP_LISTS "library;tests" "${BATCH};${TEST_BATCH}" ";--tests")
    if(NOT EXISTS ${BUILD}/unity-${name}-sources.txt)
        continue()
    endif()
    execute_process(COMMAND ${PYTHON} ${ROOT}/cmake/unity_batches.py batches --from ${BUILD}/unity-${name}-sources.txt
                            --batch ${size} ${flags}
                    OUTPUT_VARIABLE now RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cmake/unity_batches.py failed")
    endif()
    file(READ ${BUILD}/unity-${name}-batches.txt then)
    if(NOT now STREQUAL then)
        message(FATAL_ERROR "What the ${name} sources declare or name changed since ${BUILD} was configured: "
                            "configure it again (cmake ${BUILD}) so no file shares a unit it should not.")
    endif()
endforeach()
