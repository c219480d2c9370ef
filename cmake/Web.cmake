# The browser edition: the game, the engine and the SDL/GL backends built for WebAssembly with
# emscripten, linked against the libraries scripts/web-deps.sh builds from Debian's sources. Each
# edition is its own page: build/web/torvane-pro.js and torvane-designer.js (with .wasm and .data), loaded
# by the page shells in web/.
set(TORVANE_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "the libraries built by scripts/web-deps.sh")
set(deps ${TORVANE_WEB_DEPS})
if(NOT EXISTS ${deps}/lib/libSDL2.a)
  message(FATAL_ERROR "No WebAssembly libraries in ${deps}: run scripts/web-deps.sh first")
endif()

add_compile_options(-Wall -Wextra -ffp-contract=off)

add_library(torvane_web_deps INTERFACE)
target_include_directories(torvane_web_deps INTERFACE ${deps}/include ${deps}/include/SDL2 ${deps}/include/freetype2)
target_link_libraries(torvane_web_deps INTERFACE ${deps}/lib/libSDL2_mixer.a ${deps}/lib/libSDL2.a
  ${deps}/lib/libfreetype.a ${deps}/lib/libpng16.a ${deps}/lib/libz.a ${deps}/lib/libsqlite3.a ${deps}/lib/libpugixml.a)
# GLM and nlohmann/json are header-only: the system's copies serve, through a folder that holds just them
# (the whole of /usr/include would bring the system's C library headers into a WebAssembly build).
set(header_only ${CMAKE_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${header_only})
foreach(h glm nlohmann)
  if(NOT EXISTS /usr/include/${h})
    message(FATAL_ERROR "/usr/include/${h} is missing: install libglm-dev and nlohmann-json3-dev")
  endif()
  file(CREATE_LINK /usr/include/${h} ${header_only}/${h} SYMBOLIC)
endforeach()

function(torvane_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${srcs})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

torvane_sources(core_srcs engine game stage catalogue presentation services scene report backend/gl backend/sdl
  backend/headless backend/web)
# Desktop-only pieces: the OpenGL/EGL contexts, fontconfig, the window loop, the leaderboard client's HTTP
# module (the page's requests are the browser's fetch).
list(FILTER core_srcs EXCLUDE REGEX "/backend/gl/Context\\.cpp$|/backend/gl/FontFilesFontconfig\\.cpp$")
list(FILTER core_srcs EXCLUDE REGEX "/engine/http/")
list(FILTER core_srcs EXCLUDE REGEX "/backend/sdl/(WindowApp|WindowScreen|FrameLimiter|X11Screen)\\.cpp$")

add_library(torvane_web_core STATIC ${core_srcs})
target_include_directories(torvane_web_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(torvane_web_core PUBLIC GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(torvane_web_core PUBLIC torvane_web_deps)
target_include_directories(torvane_web_core SYSTEM PUBLIC ${header_only} ${CMAKE_SOURCE_DIR}/backend/web/include)

option(TORVANE_WEB_DEBUG "Pages with emscripten's assertions and readable JavaScript" OFF)
set(web_out ${CMAKE_BINARY_DIR}/web)
file(WRITE ${CMAKE_BINARY_DIR}/web-link.rsp "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['$autoResumeAudioContext','$dynCall']\n")
set(fonts /usr/share/fonts/truetype/dejavu)
foreach(edition pro designer)
  add_executable(torvane-${edition} ${CMAKE_SOURCE_DIR}/web/main.cpp)
  target_link_libraries(torvane-${edition} PRIVATE torvane_web_core)
  target_compile_definitions(torvane-${edition} PRIVATE TORVANE_EDITION="${edition}")
  set_target_properties(torvane-${edition} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${web_out})
  target_link_options(torvane-${edition} PRIVATE
    -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sMODULARIZE=0 -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
    "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
    # SDL2 built outside emscripten's ports calls these JavaScript helpers; a response file carries the
    # dollar signs past the build tool's quoting.
    @${CMAKE_BINARY_DIR}/web-link.rsp
    "SHELL:--embed-file ${fonts}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
    "SHELL:--embed-file ${fonts}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
  if(TORVANE_WEB_DEBUG)
    target_link_options(torvane-${edition} PRIVATE -sASSERTIONS=1 -g2)
  endif()
  add_custom_command(TARGET torvane-${edition} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/web/shell.html -DOUT=${web_out}/torvane-${edition}.html
      -DEDITION=${edition} -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake)
endforeach()
