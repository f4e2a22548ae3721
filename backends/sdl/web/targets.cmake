# The web build's targets (docs/web.md), included by web.cmake into the root directory: the app
# with the SDL backend, compiled to WebAssembly, and the page around it, in build-web/site/:
#   brisamo_web_sdl   backends/sdl's sources against the WebAssembly SDL2 and SDL2_image of
#                     scripts/web-setup (the backend alone: it does not link the app)
#   brisamo_web       the app: programs/web_main.cpp with the web entry point; brisamo.js and
#                     brisamo.wasm
#   brisamo_web_media the media in packages (media-*.pack) and media.json
#   brisamo_web_page  the page (web/) beside them and the offline copy's version manifest in
#                     sw.js: build this one
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEB_SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_image)

set(sdl_dir ${CMAKE_SOURCE_DIR}/backends/sdl)
file(GLOB sdl_sources CONFIGURE_DEPENDS ${sdl_dir}/*.cpp)
brisamo_library(brisamo_web_sdl ${sdl_sources})
target_link_libraries(brisamo_web_sdl PUBLIC brisamo_front_end brisamo_audio brisamo_media
                      brisamo_scene brisamo_adservice brisamo_text PkgConfig::WEB_SDL2)
target_compile_definitions(brisamo_web_sdl PRIVATE BRISAMO_MEDIA_DIR="/media")

set(site ${CMAKE_BINARY_DIR}/site)
set(host_library ${CMAKE_SOURCE_DIR}/web/host.lib.js)
# The web entry point is compiled into the program, not the library, so that the state hook
# it exports (EMSCRIPTEN_KEEPALIVE) is always linked.
brisamo_executable(brisamo_web ${CMAKE_SOURCE_DIR}/programs/web_main.cpp
                   ${CMAKE_CURRENT_LIST_DIR}/web_app.cpp ${CMAKE_CURRENT_LIST_DIR}/web_services.cpp)
target_link_libraries(brisamo_web PRIVATE brisamo_app brisamo_web_sdl)
set_target_properties(brisamo_web PROPERTIES OUTPUT_NAME brisamo SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${site})

target_link_options(brisamo_web PRIVATE
  "SHELL:--js-library ${host_library}"
  # This emscripten leaves out two library functions that SDL's audio uses. Their names begin
  # with '$', which no quoting carries through CMake, ninja and the shell: they come from a file.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/library_funcs.json
  # The page writes the media into the app's file system as they arrive (web/page.js).
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','FS_createPath','FS_createDataFile','addRunDependency','removeRunDependency']"
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864)
set_property(TARGET brisamo_web APPEND PROPERTY LINK_DEPENDS ${host_library}
             ${CMAKE_CURRENT_LIST_DIR}/library_funcs.json)

# The media the app reads, in packages the page downloads (media_packages.txt; web/pack.js):
# the manifests and the checksum list, the font, the art at every scale and the recordings (not
# media/src, the art's sources), with media.json saying which file lies where.
find_program(BRISAMO_NODE node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(media ${BRISAMO_MEDIA_DIR})
set(media_parts images.txt margins.txt sounds.txt words.txt checksums.txt font img/1x img/2x img/3x snd)
set(media_plan ${CMAKE_CURRENT_LIST_DIR}/media_packages.txt)
file(GLOB_RECURSE media_files CONFIGURE_DEPENDS ${media}/*.txt ${media}/font/* ${media}/img/*
     ${media}/snd/*)
add_custom_command(OUTPUT ${site}/media.json
  COMMAND ${BRISAMO_NODE} ${CMAKE_SOURCE_DIR}/web/pack.js ${media} ${site} ${media_plan}
          ${media_parts}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/pack.js ${media_plan} ${media_files}
  COMMENT "The media in packages for the page, in ${site}")
add_custom_target(brisamo_web_media DEPENDS ${site}/media.json)

# The page beside the app, then the version manifest of the offline copy written into its
# service worker (web/stamp.js), once every file is in place.
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
set(page_tools ${host_library} ${CMAKE_SOURCE_DIR}/web/serve.js ${CMAKE_SOURCE_DIR}/web/stamp.js
    ${CMAKE_SOURCE_DIR}/web/sw.js ${CMAKE_SOURCE_DIR}/web/pack.js ${CMAKE_SOURCE_DIR}/web/compress.js)
list(REMOVE_ITEM page_files ${page_tools})
# The page's start picture, shown before the app's code arrives: the home screen's cover.
set(start_picture ${BRISAMO_MEDIA_DIR}/img/2x/obcover.png)
set(site_files brisamo.js brisamo.wasm media.json start.png)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  list(APPEND site_files ${name})
endforeach()
# The install sheet's screenshots (the manifest's "screenshots"), from docs/screens/ as
# screen-NAME.png: shown by the browser before installing, so no part of the offline copy.
set(install_screens home prayer-page song-list song-page)
set(screen_copies)
foreach(name ${install_screens})
  list(APPEND screen_copies COMMAND ${CMAKE_COMMAND} -E copy_if_different
       ${CMAKE_SOURCE_DIR}/docs/screens/${name}-short.png ${site}/screen-${name}.png)
  list(APPEND screen_files ${CMAKE_SOURCE_DIR}/docs/screens/${name}-short.png)
endforeach()
add_custom_target(brisamo_web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${page_files} ${site}
  ${screen_copies}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${start_picture} ${site}/start.png
  COMMAND ${BRISAMO_NODE} ${CMAKE_SOURCE_DIR}/web/stamp.js ${site} ${CMAKE_SOURCE_DIR}/web/sw.js
          ${site_files}
  COMMAND ${BRISAMO_NODE} ${CMAKE_SOURCE_DIR}/web/compress.js ${site}
  DEPENDS brisamo_web brisamo_web_media ${page_files} ${page_tools} ${screen_files}
          ${start_picture}
  COMMENT "The page beside the app in ${site}, and its version manifest")
