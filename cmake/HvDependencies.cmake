# Outside libraries, found once for every target.
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(SQLite3 REQUIRED)

find_path(CJSON_INCLUDE_DIR cjson/cJSON.h REQUIRED)
find_library(CJSON_LIBRARY cjson REQUIRED)
add_library(hv_cjson INTERFACE)
target_include_directories(hv_cjson INTERFACE ${CJSON_INCLUDE_DIR})
target_link_libraries(hv_cjson INTERFACE ${CJSON_LIBRARY})
add_library(sdk::cjson ALIAS hv_cjson)
