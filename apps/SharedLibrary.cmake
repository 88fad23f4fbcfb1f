# The suite's core as one shared library, `libeffsuite.so`, for programs and language bindings
# of other people's making: the datasets and their files, the models, the bootstrap, the three
# programs' cores and their command lines (each a namespace of its own: effscope_cli,
# prodshift_cli, effcompare_cli), over the solver library. Installed with its headers (under
# include/effsuite, with the same folders the sources include them by) and the pkg-config file
# `effsuite.pc`. The suite's own programs keep linking the static libraries.
set(EFF_CORE_LIBRARIES
    dmatrix models bootstrap shared_cli shared_bootcli effscope_core effscope_cli prodshift_core
    prodshift_cli effcompare_core effcompare_cli)
set(eff_core_ready ON)
foreach(library ${EFF_CORE_LIBRARIES})
  if(NOT TARGET ${library})
    set(eff_core_ready OFF)
  endif()
endforeach()
if(NOT eff_core_ready OR NOT TARGET effsolve)
  return()
endif()

# A shared library takes position-independent code from every archive it is made of.
set(eff_pic_libraries ${EFF_CORE_LIBRARIES})
foreach(library plots_data plots_charts)
  if(TARGET ${library})
    list(APPEND eff_pic_libraries ${library})
  endif()
endforeach()
set_target_properties(${eff_pic_libraries} PROPERTIES POSITION_INDEPENDENT_CODE ON)

set(eff_core_objects)
foreach(library ${EFF_CORE_LIBRARIES})
  list(APPEND eff_core_objects $<TARGET_OBJECTS:${library}>)
endforeach()
add_library(effsuite SHARED ${eff_core_objects})
set_target_properties(effsuite PROPERTIES LINKER_LANGUAGE CXX INSTALL_RPATH "$ORIGIN")
target_include_directories(effsuite PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
                                           $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/apps>)
target_link_libraries(effsuite PUBLIC effsolve PRIVATE eff_options)
# The objects of the bootstrap's second stage call the optimiser; its imported target is found
# again here, where the bootstrap's folder scope does not reach.
find_package(NLopt REQUIRED)
target_link_libraries(effsuite PRIVATE NLopt::nlopt)
if(TARGET plots_charts)
  # The command lines' --plots draws with the chart library (and Qt) in a build with windows.
  target_link_libraries(effsuite PRIVATE plots_charts)
endif()
# Every symbol is resolved when the library is made, not when a binding loads it.
target_link_options(effsuite PRIVATE LINKER:--no-undefined)

install(TARGETS effsuite LIBRARY DESTINATION ${EFF_INSTALL_PRIVATE_LIBDIR})

# The headers, in the folders the sources name them by: "models/models.h",
# "effscope/core/maindea.h", "shared/cli/CliCommon.h", and the solver's "effsolve.h".
set(eff_include_dir ${CMAKE_INSTALL_INCLUDEDIR}/effsuite)
foreach(dir dmatrix models bootstrap)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${eff_include_dir}/${dir}
          COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN tests EXCLUDE PATTERN mpi EXCLUDE)
endforeach()
foreach(dir shared/cli effscope/core effscope/cli prodshift/core prodshift/cli effcompare/core
            effcompare/cli)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/apps/${dir}/ DESTINATION ${eff_include_dir}/${dir}
          COMPONENT dev FILES_MATCHING PATTERN "*.h" PATTERN ProgramMain.h EXCLUDE)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/effsolve/include/effsolve.h DESTINATION ${eff_include_dir}
        COMPONENT dev)

# effsuite.pc finds the prefix from its own place, so the installed tree may move. It names no
# architecture's folder (the library lies in the private lib/effsuite), so it goes where
# pkg-config looks for architecture-independent files, also when cross-compiling.
set(eff_pc_dir ${CMAKE_INSTALL_DATADIR}/pkgconfig)
file(RELATIVE_PATH eff_pc_to_prefix /${eff_pc_dir} /)
string(REGEX REPLACE "/$" "" eff_pc_to_prefix "${eff_pc_to_prefix}")
configure_file(${PROJECT_SOURCE_DIR}/apps/effsuite.pc.in ${PROJECT_BINARY_DIR}/effsuite.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/effsuite.pc DESTINATION ${eff_pc_dir} COMPONENT dev)
