# Configures the source tree as a machine without GoogleTest and Google Benchmark would:
# by default it must configure the program alone, and asking for the tests or the
# benchmarks must fail with a message that names the option. Configures only, since a
# second build of the program would cost more than the rest of the suite.
#   SOURCE_DIR, SCRATCH_DIR, GENERATOR, C_COMPILER, CXX_COMPILER

cmake_minimum_required(VERSION 3.20)

set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# Returns the configure's status in result and its messages in output.
function(configure dir result output)
    file(REMOVE_RECURSE ${dir})
    # The file API reports the targets that the configure made.
    file(WRITE ${dir}/.cmake/api/v1/query/codemodel-v2 "")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G ${GENERATOR}
                            -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                            ${hidden} ${ARGN}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(${result} ${status} PARENT_SCOPE)
    set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(target_names dir names)
    file(GLOB index ${dir}/.cmake/api/v1/reply/index-*.json)
    file(READ ${index} text)
    string(JSON codemodel GET ${text} reply codemodel-v2 jsonFile)
    file(READ ${dir}/.cmake/api/v1/reply/${codemodel} text)
    string(JSON targets GET ${text} configurations 0 targets)
    string(JSON count LENGTH ${targets})
    math(EXPR last "${count} - 1")
    set(found "")
    foreach(i RANGE ${last})
        string(JSON name GET ${targets} ${i} name)
        list(APPEND found ${name})
    endforeach()
    set(${names} ${found} PARENT_SCOPE)
endfunction()

configure(${SCRATCH_DIR}/default status output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the default configure failed without the test packages:\n${output}")
endif()
foreach(part tests benchmarks)
    if(NOT output MATCHES "Not building the ${part}: [^\n]* not found")
        message(FATAL_ERROR "the configure does not say that it skips the ${part}:\n${output}")
    endif()
endforeach()
target_names(${SCRATCH_DIR}/default names)
if(NOT "vantorel" IN_LIST names)
    message(FATAL_ERROR "no vantorel target: ${names}")
endif()
list(FILTER names INCLUDE REGEX "^(test|bench)_")
if(names)
    message(FATAL_ERROR "test or benchmark targets without their packages: ${names}")
endif()

foreach(option VANTOREL_BUILD_TESTS VANTOREL_BUILD_BENCH)
    configure(${SCRATCH_DIR}/${option} status output -D${option}=ON)
    if(status EQUAL 0 OR NOT output MATCHES "${option} is ON, but")
        message(FATAL_ERROR "-D${option}=ON without its package did not fail as it should:\n"
                            "${output}")
    endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH_DIR})
