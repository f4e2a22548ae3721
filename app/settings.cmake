# Reads app/settings.txt, checks every setting for its form and writes the header
# brisamo_settings.hpp (app/settings_check.cmake does both). A missing, malformed, unknown or
# repeated setting stops the build with a message naming it.
include(${CMAKE_CURRENT_LIST_DIR}/settings_check.cmake)
set(settings_file ${CMAKE_CURRENT_LIST_DIR}/settings.txt)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${settings_file})
brisamo_write_settings(${settings_file} app/settings.txt ${CMAKE_BINARY_DIR}/generated/brisamo_settings.hpp)
add_library(brisamo_settings INTERFACE)
target_include_directories(brisamo_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
