# velmoor.exe: a windowed (GUI-subsystem) program, with the window icon as its
# file icon and its version information, as Explorer shows them.
set_target_properties(velmoor PROPERTIES WIN32_EXECUTABLE ON)

# The icon renderer is a Windows program here too: CMake runs it through the
# emulator (wine) because it is named as a target.
set(VELMOOR_ICO ${CMAKE_CURRENT_BINARY_DIR}/velmoor.ico)
add_custom_command(OUTPUT ${VELMOOR_ICO}
  COMMAND velmoor_icons --ico ${VELMOOR_ICO} 16 24 32 48 64 128 256
  DEPENDS velmoor_icons
  COMMENT "Rendering velmoor.ico")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/app/velmoor.rc.in ${CMAKE_CURRENT_BINARY_DIR}/velmoor.rc @ONLY)
target_sources(velmoor PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/velmoor.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/velmoor.rc PROPERTIES OBJECT_DEPENDS ${VELMOOR_ICO})
