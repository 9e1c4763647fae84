# sorvane_embed_assets(<target> ROOT <folder> [DEPENDS <files or targets...>])
# A static library holding every file below ROOT as the page's asset table
# (host/page_assets.h), URL path = path below ROOT. The table is generated
# at build time, so ROOT may be the output of a build step named in DEPENDS.
set(SORVANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_assets.cmake)

function(sorvane_embed_assets target)
  cmake_parse_arguments(E "" "ROOT" "DEPENDS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${E_ROOT}/*)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DROOT=${E_ROOT} -DOUT=${out} -DPREFIX=${target}_asset -P ${SORVANE_EMBED_SCRIPT}
    DEPENDS ${inputs} ${E_DEPENDS} ${SORVANE_EMBED_SCRIPT}
    COMMENT "Embedding the page's files from ${E_ROOT}"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
