# Writes SITE/sw.js from TEMPLATE with @BUILD_ID@ replaced by a hash of the
# site's files and @FILE_DIGESTS@ by each file's SHA-256: the same build gives
# the same service worker, a new one a new cache. The compressed copies beside
# the files are the same files, and the service worker keeps none of them.
file(GLOB files LIST_DIRECTORIES false ${SITE}/*)
list(SORT files)
set(all "")
set(digests "")
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  if(NOT name STREQUAL "sw.js" AND NOT name MATCHES "\\.(gz|br)$")
    file(SHA256 ${file} hash)
    string(APPEND all "${name}:${hash}\n")
    if(digests)
      string(APPEND digests ",\n")
    endif()
    string(APPEND digests "  '${name}': '${hash}'")
  endif()
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 16 BUILD_ID)
set(FILE_DIGESTS "{\n${digests},\n}")
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
