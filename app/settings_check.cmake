# Reads the app's settings file, checks every setting for its form, and writes the header
# brisamo_settings.hpp with one constant per setting and, for the settings that differ per OS
# kind, one PerOs value each. A missing, malformed, unknown or repeated setting stops with a
# message naming it (and its line, where it has one).
#
# app/settings.cmake calls brisamo_write_settings at configure time. The tests run the same
# check on settings files of their own, in script mode:
#   cmake -DSETTINGS_FILE=F -DSETTINGS_LABEL=NAME -DSETTINGS_HEADER=H -P app/settings_check.cmake

# A script runs with CMake's old policies unless it asks; the build's are those of the project.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_policy(VERSION 3.25)
endif()

# The forms. Each is a regular expression and the words a message gives for it.
set(brisamo_form_app_id "^ca-app-pub-[0-9]+~[0-9]+$")
set(brisamo_form_app_id_words "an ads app id (ca-app-pub-, digits, ~, digits)")
set(brisamo_form_unit "^ca-app-pub-[0-9]+/[0-9]+$")
set(brisamo_form_unit_words "an ad unit id (ca-app-pub-, digits, /, digits)")
# A form may also bound the length of its last part: the text its `_tail` expression's group
# matches may be at most `_max` characters long (CMake's expressions have no counted repeats).
# Google Play's package ids: two or more segments of a-z, 0-9 and _, each beginning with a
# letter, at most 150 characters (the Play Console's upload check: "It may contain letters
# (a-z), numbers, and underscores (_). It must start with a lowercase character. It must be 150
# characters or fewer", quoted in stackoverflow.com/questions/26935625, read 2026-12-31; the
# segments and their first letters are Android's rules for an application id).
set(brisamo_form_play "^https://play\\.google\\.com/store/apps/details\\?id=[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+$")
set(brisamo_form_play_tail "\\?id=(.*)$")
set(brisamo_form_play_max 150)
set(brisamo_form_play_words "a Google Play page (https://play.google.com/store/apps/details?id= and a package id: two or more segments of a-z, 0-9 and _, each beginning with a letter, at most 150 characters)")
# App Store ids: a number without a leading zero, at most 12 digits. Apple publishes no ceiling
# (could not be checked); today's ids have 9 or 10 digits, 12 leaves room and refuses nonsense.
set(brisamo_form_app_store "^https://apps\\.apple\\.com/app/id[1-9][0-9]*$")
set(brisamo_form_app_store_tail "/id([0-9]+)$")
set(brisamo_form_app_store_max 12)
set(brisamo_form_app_store_words "an App Store page (https://apps.apple.com/app/id and a number of 1 to 12 digits, not beginning with 0)")
set(brisamo_form_switch "^(on|off)$")
set(brisamo_form_switch_words "on or off")

# The store settings and the gate have one line per OS kind: the plain name for Android, then
# `_ios` and `_other`.
set(brisamo_store_settings education_app_url songs_app_url songs_app_url_alt share_url)

function(brisamo_write_settings settings_file label header_file)
  set(checks
    app_id app_id  app_id_ios app_id
    interstitial_id unit  interstitial_id_ios unit  BANNER_ID unit)
  foreach(name IN LISTS brisamo_store_settings)
    list(APPEND checks ${name} play ${name}_ios app_store ${name}_other play)
  endforeach()
  list(APPEND checks parental_gate switch parental_gate_ios switch parental_gate_other switch)
  list(APPEND checks read_along switch)
  set(pairs ${checks})
  set(known "")
  while(pairs)
    list(POP_FRONT pairs name form)
    list(APPEND known ${name})
  endwhile()

  # The file is split into lines by hand: CMake's lists treat `[`, `]`, `;` and `\` as syntax,
  # so file(STRINGS) would join a line holding `[` with the lines after it up to a `]`. Those
  # four are swapped for control characters that a settings file cannot hold, and swapped back
  # line by line.
  # CMake's strings end at a NUL: a file holding one would be read cut short there, and its
  # settings after it reported missing. It is found in the file's bytes and named with its line.
  file(READ ${settings_file} hex HEX)
  set(rest "${hex}")
  set(offset 0)
  while(TRUE)
    string(FIND "${rest}" "00" at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR parity "(${offset} + ${at}) % 2")
    if(parity EQUAL 0)  # a whole byte, not the halves of two
      math(EXPR digits "${offset} + ${at}")
      string(SUBSTRING "${hex}" 0 ${digits} before)
      string(REGEX REPLACE "(..)" "\\1;" bytes "${before}")
      list(FILTER bytes INCLUDE REGEX "^0a$")  # the line ends before it
      list(LENGTH bytes line)
      math(EXPR line "${line} + 1")
      message(FATAL_ERROR "${label}:${line}: holds a NUL byte; the settings file is text")
    endif()
    math(EXPR skip "${at} + 1")
    string(SUBSTRING "${rest}" ${skip} -1 rest)
    math(EXPR offset "${offset} + ${skip}")
  endwhile()

  file(READ ${settings_file} contents)
  string(ASCII 1 open_stand_in)
  string(ASCII 2 close_stand_in)
  string(ASCII 3 semicolon_stand_in)
  string(ASCII 4 backslash_stand_in)
  string(REPLACE "[" "${open_stand_in}" contents "${contents}")
  string(REPLACE "]" "${close_stand_in}" contents "${contents}")
  string(REPLACE ";" "${semicolon_stand_in}" contents "${contents}")
  string(REPLACE "\\" "${backslash_stand_in}" contents "${contents}")
  string(REPLACE "\r" "" contents "${contents}")
  string(REPLACE "\n" ";" lines "${contents}")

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
    if(NOT line MATCHES "^[ \t]*([A-Za-z_]+)[ \t]*=[ \t]*([^ \t]+)[ \t]*$")
      message(FATAL_ERROR "${label}:${number}: `${line}` is not `name = value`")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    if(NOT name IN_LIST known)
      message(FATAL_ERROR "${label}:${number}: there is no setting `${name}`")
    endif()
    if(DEFINED line_of_${name})
      message(FATAL_ERROR "${label}:${number}: `${name}` is set a second time (first on line ${line_of_${name}})")
    endif()
    set(line_of_${name} ${number})
    set(setting_${name} "${value}")
  endforeach()

  set(text "")
  while(checks)
    list(POP_FRONT checks name form)
    if(NOT DEFINED setting_${name})
      message(FATAL_ERROR "${label}: the setting `${name}` is missing")
    endif()
    set(value "${setting_${name}}")
    set(length 0)
    if(DEFINED brisamo_form_${form}_tail AND value MATCHES "${brisamo_form_${form}_tail}")
      string(LENGTH "${CMAKE_MATCH_1}" length)
    endif()
    if(NOT value MATCHES "${brisamo_form_${form}}" OR
       (DEFINED brisamo_form_${form}_max AND length GREATER brisamo_form_${form}_max))
      string(LENGTH "${value}" whole)
      if(whole GREATER 200)  # the message shows the value's start, on one readable line
        string(SUBSTRING "${value}" 0 200 value)
        string(APPEND value "... (${whole} characters)")
      endif()
      message(FATAL_ERROR "${label}: `${name}` = `${value}` is not ${brisamo_form_${form}_words}")
    endif()
    if(form STREQUAL "switch")
      if(value STREQUAL "on")
        string(APPEND text "inline constexpr bool ${name} = true;\n")
      else()
        string(APPEND text "inline constexpr bool ${name} = false;\n")
      endif()
    else()
      string(APPEND text "inline constexpr std::string_view ${name} = \"${value}\";\n")
    endif()
  endwhile()
  foreach(pair "interstitial_id;BANNER_ID" "interstitial_id_ios;BANNER_ID")
    list(GET pair 0 a)
    list(GET pair 1 b)
    if(setting_${a} STREQUAL setting_${b})
      message(FATAL_ERROR "${label}: `${a}` and `${b}` must be two different ad units")
    endif()
  endforeach()

  string(APPEND text "\n// Per OS kind, for the code that picks by the device's OS kind.\nnamespace per_os {\n")
  foreach(name IN LISTS brisamo_store_settings)
    string(APPEND text "inline constexpr PerOs<std::string_view> ${name}{settings::${name}, settings::${name}_ios, settings::${name}_other};\n")
  endforeach()
  string(APPEND text "inline constexpr PerOs<bool> parental_gate{settings::parental_gate, settings::parental_gate_ios, settings::parental_gate_other};\n")
  string(APPEND text "\n// The addresses the app may open on each OS kind: that OS's store pages and nothing else.\n")
  set(lists "")
  foreach(suffix "" "_ios" "_other")
    set(one "")
    foreach(name IN LISTS brisamo_store_settings)
      list(APPEND one "settings::${name}${suffix}")
    endforeach()
    list(JOIN one ", " one)
    list(APPEND lists "{${one}}")
  endforeach()
  list(JOIN lists ", " lists)
  string(APPEND text "inline constexpr PerOs<std::array<std::string_view, 4>> store_urls{${lists}};\n}  // namespace per_os\n")

  file(CONFIGURE OUTPUT ${header_file} CONTENT
    "// Generated from ${label} by app/settings_check.cmake; do not edit.\n#pragma once\n\n#include <array>\n#include <string_view>\n\n#include \"engine/services.hpp\"\n\nnamespace brisamo::settings {\n\n${text}\n}  // namespace brisamo::settings\n")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  brisamo_write_settings(${SETTINGS_FILE} ${SETTINGS_LABEL} ${SETTINGS_HEADER})
endif()
