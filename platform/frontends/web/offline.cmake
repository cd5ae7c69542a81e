# Writes the page's service worker into the page's folder from its template:
# the list of every file there, and a cache name that changes whenever one
# of them does (a hash of their names and contents), so that a new build
# replaces what a browser keeps.
#   cmake -DPAGE=build-web/page -DTEMPLATE=service-worker.js -P offline.cmake
file(GLOB files LIST_DIRECTORIES false RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
set(sums "")
set(CACHE_FILES "'./'")
foreach(file IN LISTS files)
  file(SHA256 ${PAGE}/${file} sum)
  string(APPEND sums "${file} ${sum}\n")
  string(APPEND CACHE_FILES ", '${file}'")
endforeach()
string(SHA256 version "${sums}")
string(SUBSTRING ${version} 0 16 version)
set(CACHE_NAME morvikanta-${version})
configure_file(${TEMPLATE} ${PAGE}/service-worker.js @ONLY)
