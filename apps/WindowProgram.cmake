# The window side of an analysis program PROGRAM: the library PROGRAM_gui of SOURCES (on the
# program's core and the LINK libraries) built into the program, which opens its window when
# started without arguments; the screenshots maker PROGRAM_screenshots and the target
# SCREENSHOTS_TARGET that runs it under a real X server into docs/ (not a test); the desktop
# entry and icon installed.
function(eff_window_program program)
  cmake_parse_arguments(ARG "" "SCREENSHOTS_TARGET" "SOURCES;LINK" ${ARGN})
  add_library(${program}_gui STATIC ${ARG_SOURCES})
  set_target_properties(${program}_gui PROPERTIES AUTOMOC ON)
  target_compile_definitions(${program}_gui PRIVATE EFF_VERSION="${PROJECT_VERSION}")
  target_include_directories(${program}_gui PUBLIC ${PROJECT_SOURCE_DIR}/apps)
  target_link_libraries(${program}_gui PUBLIC ${program}_core ${ARG_LINK} shared_gui Qt6::Widgets
                                              eff_options)
  target_link_libraries(${program} PRIVATE ${program}_gui)
  target_compile_definitions(${program} PRIVATE EFF_WITH_GUI)

  add_executable(${program}_screenshots gui/screenshots.cpp)
  target_link_libraries(${program}_screenshots PRIVATE ${program}_gui eff_options)
  add_custom_target(${ARG_SCREENSHOTS_TARGET}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            xvfb-run -a -s "-screen 0 1366x768x24"
            $<TARGET_FILE:${program}_screenshots> ${PROJECT_SOURCE_DIR}/docs
            ${PROJECT_SOURCE_DIR}/examples
    DEPENDS ${program}_screenshots
    COMMENT "Screenshots of the ${program} windows into docs/"
    VERBATIM)

  include(GNUInstallDirs)
  install(FILES gui/${program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES gui/${program}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endfunction()
