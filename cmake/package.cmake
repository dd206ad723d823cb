# The package a host finds: the module, the job library and the platform
# libraries as CMake targets (ze_scale::ze_scale, ze_scale::ze_job,
# ze_scale::zeapi, ...), in this build tree (-Dze_scale_DIR=<build folder>)
# and installed (<prefix>/<libdir>/cmake/ze_scale); and, installed beside it,
# ze_scale.pc for pkg-config.
include(CMakePackageConfigHelpers)
set(ze_scale_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ze_scale)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ze_scaleConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)

# The build tree: the targets name the libraries as built and the headers
# in the source folders.
set(ZE_PACKAGE_BUILD_TREE TRUE)
export(EXPORT ze_scaleTargets NAMESPACE ze_scale:: FILE ${PROJECT_BINARY_DIR}/ze_scaleTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ze_scaleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ze_scaleConfig.cmake
  INSTALL_DESTINATION ${PROJECT_BINARY_DIR} INSTALL_PREFIX ${PROJECT_BINARY_DIR})

# Installed: the same, found from wherever the prefix is.
set(ZE_PACKAGE_BUILD_TREE FALSE)
install(EXPORT ze_scaleTargets NAMESPACE ze_scale:: DESTINATION ${ze_scale_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ze_scaleConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/ze_scaleConfig.cmake INSTALL_DESTINATION ${ze_scale_cmake_dir})
install(FILES ${PROJECT_BINARY_DIR}/package/ze_scaleConfig.cmake
              ${PROJECT_BINARY_DIR}/ze_scaleConfigVersion.cmake
        DESTINATION ${ze_scale_cmake_dir})

# ze_scale.pc names its folders from the prefix the install is given
# (cmake --install --prefix), not the one configured, so it is written at
# install time. The platform libraries are linked after the static ones,
# whatever their order (they are shared).
list(TRANSFORM ZE_PLATFORM_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE ze_pc_platform_libs)
list(JOIN ze_pc_platform_libs " " ZE_PC_PLATFORM_LIBS)
configure_file(${PROJECT_SOURCE_DIR}/cmake/install_pkgconfig.cmake.in
               ${PROJECT_BINARY_DIR}/package/install_pkgconfig.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/package/install_pkgconfig.cmake)
