# Builds a program outside this build against the package and runs it on a
# copy of the example plant. MODE build-tree: find_package(ze_scale) with
# -Dze_scale_DIR=<this build>. MODE install: the build installed into a
# fresh prefix, found by find_package(ze_scale) and by pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(consumer_source ${SOURCE_DIR}/tests/find_package/consumer)
set(sanitize_flags "")
if(SANITIZE)
  # The libraries carry the sanitizer runtime; so must the program.
  set(sanitize_flags -fsanitize=address,undefined)
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

# The consumer at `program`, run in a folder of its own on a copy of the plant.
function(run_consumer program folder)
  file(MAKE_DIRECTORY ${folder})
  file(COPY ${SOURCE_DIR}/examples/plant DESTINATION ${folder})
  execute_process(COMMAND ${program} plant WORKING_DIRECTORY ${folder}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} failed (${rc}):\n${out}")
  endif()
endfunction()

function(build_with_cmake build)
  set(flags "")
  if(sanitize_flags)
    set(flags "-DCMAKE_CXX_FLAGS=${sanitize_flags}")
  endif()
  run(${CMAKE_COMMAND} -S ${consumer_source} -B ${build} -G ${GENERATOR} ${flags}
      -DZE_SCALE_VERSION=${VERSION} ${ARGN})
  run(${CMAKE_COMMAND} --build ${build})
endfunction()

if(MODE STREQUAL "build-tree")
  build_with_cmake(${WORK_DIR}/build -Dze_scale_DIR=${BINARY_DIR})
  run_consumer(${WORK_DIR}/build/consumer ${WORK_DIR}/run)
  return()
endif()

set(prefix ${WORK_DIR}/prefix)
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

build_with_cmake(${WORK_DIR}/build -DCMAKE_PREFIX_PATH=${prefix})
run_consumer(${WORK_DIR}/build/consumer ${WORK_DIR}/run)

# pkg-config, as a makefile would use it: ze_scale.pc names the prefix the
# install was given. The program is given the library folder as its run
# path, as for any library outside the loader's folders; ze_scale.pc gives
# it the platform folder.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${libdir}/pkgconfig
          ${PKG_CONFIG} --cflags --libs ze_scale
  RESULT_VARIABLE rc OUTPUT_VARIABLE pc_flags ERROR_VARIABLE pc_error
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config ze_scale failed (${rc}): ${pc_error}")
endif()
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg-config)
run(${CXX} ${sanitize_flags} ${consumer_source}/main.cpp -o ${WORK_DIR}/pkg-config/consumer
    ${pc_flags} -Wl,-rpath,${libdir})
run_consumer(${WORK_DIR}/pkg-config/consumer ${WORK_DIR}/pkg-config/run)
