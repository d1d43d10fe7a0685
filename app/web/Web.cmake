# The browser build of the executable: WebGL 2, threads from a pool made at
# start-up, the assets packed from a native build's assets folder, the page
# shell and its script beside the output.
set(FF_WEB_ASSETS "" CACHE PATH "The assets folder a native build assembled, packed into the page")
if(NOT FF_WEB_ASSETS OR NOT EXISTS ${FF_WEB_ASSETS}/scenes)
  message(FATAL_ERROR "FF_WEB_ASSETS must name a native build's assets folder (tools/build-web.sh builds one)")
endif()
get_filename_component(out ${PROJECT_BINARY_DIR}/../web ABSOLUTE)
set(FF_WEB_OUTPUT ${out} CACHE PATH "Where the page and its files are written")
set(web ${CMAKE_CURRENT_SOURCE_DIR}/web)
set_target_properties(freefall PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${FF_WEB_OUTPUT})
target_link_options(freefall PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # A fixed heap: growing shared memory slows every access from JavaScript.
  -sINITIAL_MEMORY=268435456
  # Threads are started before main returns to the browser, which a worker
  # made on demand could not serve: they come from a pool made while loading.
  # The game runs four threads at most (the scene reader, the background
  # executor, the preference store's writer, the ad network): each worker more
  # is one more copy of the program to start before the first frame.
  -sPTHREAD_POOL_SIZE=4
  -sTOTAL_STACK=1048576
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,ccall,cwrap,addRunDependency,removeRunDependency,UTF8ToString
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_ff_web_texts,_ff_web_sliders,_ff_web_stored,_ff_web_stored_keys,_ff_web_store_pending,_ff_web_render,_ff_web_position,_ff_web_missing_glyphs
  --pre-js ${web}/pre.js
  --preload-file ${FF_WEB_ASSETS}@/assets
  # The assets folder is also the build folder of its CMake directory. (SHELL:
  # keeps CMake from folding the repeated option into one.)
  "SHELL:--exclude-file ${FF_WEB_ASSETS}/CMakeLists.txt" "SHELL:--exclude-file ${FF_WEB_ASSETS}/CMakeFiles"
  "SHELL:--exclude-file '${FF_WEB_ASSETS}/*.cmake'")
set_property(TARGET freefall APPEND PROPERTY LINK_DEPENDS ${web}/pre.js)
# The page, its service worker, manifest and icons around the linked files,
# and their compressed copies; run on every build (it rewrites only what
# changed), so an edit of the page alone is packed too.
find_program(FF_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(FF_PYTHON3 NAMES python3 NO_CMAKE_FIND_ROOT_PATH)
add_custom_target(ff_web_page ALL
  COMMAND ${FF_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/web/package-web.py --out ${FF_WEB_OUTPUT}
          --page ${web}/index.html --sw ${web}/sw.js --assets ${FF_WEB_ASSETS}
  DEPENDS freefall
  COMMENT "Packing the page")
target_sources(freefall PRIVATE ${web}/WebHooks.cpp ${web}/RenderHooks.cpp)
target_link_libraries(freefall PRIVATE nlohmann_json::nlohmann_json)
