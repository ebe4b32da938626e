# Velmoor for Windows: velmoor.exe with exactly the DLLs and plugins it loads,
# as a zip and as an installer (CPack: cpack in the build folder, after building).
# Taken from the Qt the build found: the cross kit here, or Qt for Windows on Windows.
install(TARGETS velmoor RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
  $<TARGET_FILE:Qt6::Sql> DESTINATION .)
if(MINGW)
  # The mingw-w64 runtime, which Qt's MinGW builds keep beside their DLLs.
  install(FILES
    $<TARGET_FILE_DIR:Qt6::Core>/libstdc++-6.dll
    $<TARGET_FILE_DIR:Qt6::Core>/libgcc_s_seh-1.dll
    $<TARGET_FILE_DIR:Qt6::Core>/libwinpthread-1.dll
    DESTINATION .)
endif()
# Qt finds its plugins in these folders beside the program.
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
install(FILES $<TARGET_FILE:Qt6::QODBCDriverPlugin> DESTINATION sqldrivers)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME velmoor)
set(CPACK_PACKAGE_VENDOR Velmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Velmoor)
# velmoor-VERSION-win64.zip (one folder inside) and velmoor-VERSION-win64-setup.exe.
set(CPACK_PACKAGE_FILE_NAME velmoor-${PROJECT_VERSION}-win64)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows-cpack.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/windows-cpack.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/windows-cpack.cmake)

# The installer: Program Files, a Start menu entry, an uninstaller in
# "Apps & features", the program's own icon on both.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME Velmoor)
set(CPACK_NSIS_DISPLAY_NAME "Velmoor")
set(CPACK_PACKAGE_EXECUTABLES velmoor Velmoor)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME velmoor.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/src/velmoor.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/src/velmoor.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# A 64-bit installer for a 64-bit program: it sees the real Program Files and
# registry, and runs where no 32-bit layer is installed (wine64 alone).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The first page of the installer shows this text.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/windows-installer.txt)
include(CPack)
