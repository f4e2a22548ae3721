# Reads app/settings.txt, checks every setting for its form, and writes the header
# brisamo_settings.hpp with one constant per setting. A missing, malformed, unknown or repeated
# setting stops the build with a message naming it and its line.
#
# Also runs as a script, which is how the tests feed it damaged files:
#   cmake -DBRISAMO_SETTINGS_FILE=F -DBRISAMO_SETTINGS_HEADER=H -P app/settings.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
  set(settings_file ${BRISAMO_SETTINGS_FILE})
  set(settings_header ${BRISAMO_SETTINGS_HEADER})
else()
  set(settings_file ${CMAKE_CURRENT_LIST_DIR}/settings.txt)
  set(settings_header ${CMAKE_BINARY_DIR}/generated/brisamo_settings.hpp)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${settings_file})
endif()

set(app_id_form "^ca-app-pub-[0-9]+~[0-9]+$")
set(unit_form "^ca-app-pub-[0-9]+/[0-9]+$")
set(store_form "^https://play\\.google\\.com/store/apps/details\\?id=[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*\\.[a-z][a-z0-9_]*$")
# Every setting there is, with its form, in the order of the header.
set(checks
  app_id app_id_form  app_id_ios app_id_form
  interstitial_id unit_form  interstitial_id_ios unit_form  BANNER_ID unit_form
  education_app_url store_form  songs_app_url store_form  songs_app_url_alt store_form
  share_url store_form)
set(known ${checks})
list(FILTER known EXCLUDE REGEX "_form$")

# The file is split into lines by hand: CMake's lists treat `[`, `]`, `;` and `\` as syntax, so
# file(STRINGS) would join a line holding `[` with the lines after it up to a `]`. Those four are
# swapped for control characters that a settings file cannot hold, and swapped back per line.
file(READ ${settings_file} text)
string(ASCII 1 open_stand_in)
string(ASCII 2 close_stand_in)
string(ASCII 3 semicolon_stand_in)
string(ASCII 4 backslash_stand_in)
string(REPLACE "[" "${open_stand_in}" text "${text}")
string(REPLACE "]" "${close_stand_in}" text "${text}")
string(REPLACE ";" "${semicolon_stand_in}" text "${text}")
string(REPLACE "\\" "${backslash_stand_in}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  string(REPLACE "${open_stand_in}" "[" line "${line}")
  string(REPLACE "${close_stand_in}" "]" line "${line}")
  string(REPLACE "${semicolon_stand_in}" ";" line "${line}")
  string(REPLACE "${backslash_stand_in}" "\\" line "${line}")
  if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
    continue()
  endif()
  set(where "app/settings.txt:${number}")
  if(NOT line MATCHES "^[ \t]*([A-Za-z_]+)[ \t]*=[ \t]*([^ \t]+)[ \t]*$")
    message(FATAL_ERROR "${where}: `${line}` is not `name = value`")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  if(NOT name IN_LIST known)
    message(FATAL_ERROR "${where}: there is no setting `${name}`")
  endif()
  if(DEFINED line_of_${name})
    message(FATAL_ERROR "${where}: `${name}` is set a second time (first on line ${line_of_${name}})")
  endif()
  set(line_of_${name} ${number})
  set(setting_${name} "${value}")
endforeach()

set(header "// Generated from app/settings.txt by app/settings.cmake; do not edit.\n#pragma once\n\n#include <string_view>\n\nnamespace brisamo::settings {\n\n")
while(checks)
  list(POP_FRONT checks name form)
  if(NOT DEFINED setting_${name})
    message(FATAL_ERROR "app/settings.txt: the setting `${name}` is missing")
  endif()
  if(NOT setting_${name} MATCHES "${${form}}")
    message(FATAL_ERROR "app/settings.txt:${line_of_${name}}: `${name}` = `${setting_${name}}` is not of the form ${${form}}")
  endif()
  string(APPEND header "inline constexpr std::string_view ${name} = \"${setting_${name}}\";\n")
endwhile()
foreach(pair "interstitial_id;BANNER_ID" "interstitial_id_ios;BANNER_ID")
  list(GET pair 0 a)
  list(GET pair 1 b)
  if(setting_${a} STREQUAL setting_${b})
    message(FATAL_ERROR "app/settings.txt: `${a}` and `${b}` must be two different ad units")
  endif()
endforeach()
string(APPEND header "\n// The addresses the app may open: its store pages and nothing else.\ninline constexpr std::string_view store_urls[] = {education_app_url, songs_app_url, songs_app_url_alt, share_url};\n\n}  // namespace brisamo::settings\n")
file(CONFIGURE OUTPUT ${settings_header} CONTENT "${header}")

if(NOT CMAKE_SCRIPT_MODE_FILE)
  add_library(brisamo_settings INTERFACE)
  target_include_directories(brisamo_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
endif()
