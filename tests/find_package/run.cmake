# Installs the build into a fresh prefix and builds a program outside this
# build that finds the package with find_package(ze_scale) and runs it.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(flags "")
if(SANITIZE)
  # The installed libraries carry the sanitizer runtime; so must the program.
  set(flags "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})

# libze_scale sits in the library folder; the platform libraries, whose
# names are generic, only in a folder of their own below it.
include(GNUInstallDirs)
set(libdir ${prefix}/${CMAKE_INSTALL_LIBDIR})
if(NOT EXISTS ${libdir}/libze_scale.so)
  message(FATAL_ERROR "no libze_scale.so in ${libdir}")
endif()
foreach(platform zeapi keydata32 textnum32 measure32 pgwin qwtdlg32 VLT1)
  if(EXISTS ${libdir}/lib${platform}.so OR NOT EXISTS ${libdir}/ze_scale/lib${platform}.so)
    message(FATAL_ERROR "lib${platform}.so is not in ${libdir}/ze_scale alone")
  endif()
endforeach()
# The installed program finds both folders by its RPATH.
if(EXISTS ${prefix}/bin/ze-scale)
  run(${prefix}/bin/ze-scale --version)
endif()
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/find_package/consumer -B ${WORK_DIR}/build
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${WORK_DIR}/run)
execute_process(COMMAND ${WORK_DIR}/build/consumer WORKING_DIRECTORY ${WORK_DIR}/run
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "consumer failed (${rc}):\n${out}")
endif()
