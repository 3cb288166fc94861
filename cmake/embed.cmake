# Embeds every *.all.json of a directory into TARGET as a generated source: gzip-compressed
# under PREFIX/<file name>, and laid out as sorted id-to-text tables for translating.
# A cross build runs a native one, built beforehand into TQ_HOST_TOOLS_DIR.
set(TQ_HOST_TOOLS_DIR "" CACHE PATH "Native tq_embed and tq_prepare_metadata for a cross build")
if(TQ_HOST_TOOLS_DIR)
  add_executable(tq_embed IMPORTED)
  set_target_properties(tq_embed PROPERTIES IMPORTED_LOCATION ${TQ_HOST_TOOLS_DIR}/tq_embed)
else()
  add_executable(tq_embed tools/embed/embed_assets.cpp)
  target_link_libraries(tq_embed PRIVATE ZLIB::ZLIB nlohmann_json::nlohmann_json)
endif()

function(tq_embed_assets TARGET NAME PREFIX DIR)
  file(GLOB files CONFIGURE_DEPENDS ${DIR}/*.all.json)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${NAME}.cpp)
  set(args)
  foreach(f ${files})
    get_filename_component(base ${f} NAME)
    list(APPEND args "${PREFIX}/${base}" "${f}")
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND tq_embed ${out} ${NAME} ${args}
    DEPENDS tq_embed ${files}
    COMMENT "Embedding ${NAME}")
  target_sources(${TARGET} PRIVATE ${out})
endfunction()
