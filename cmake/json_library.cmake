# nlohmann-json (JSON for Modern C++), which the programs write their JSON with: headers only, so
# an interface target, quarlow_json. 3.9 is the first with ordered_json.
find_package(nlohmann_json 3.9 CONFIG QUIET NO_CMAKE_FIND_ROOT_PATH)
if(NOT nlohmann_json_FOUND)
    message(FATAL_ERROR "Quarlow needs nlohmann-json 3.9 or later (JSON for Modern C++), which "
        "is not installed. On Debian and Ubuntu: sudo apt-get install nlohmann-json3-dev. "
        "Elsewhere, install it, or set nlohmann_json_DIR to the folder that holds its "
        "nlohmann_jsonConfig.cmake.")
endif()

add_library(quarlow_json INTERFACE)
if(NOT CMAKE_CROSSCOMPILING)
    target_link_libraries(quarlow_json INTERFACE nlohmann_json::nlohmann_json)
else()
    # The headers are the same for every target, so a cross build takes the host's. Their folder
    # is the host's whole include folder, which is not for the target's compiler: a folder of the
    # build that holds only nlohmann/ goes on its path instead.
    get_target_property(host_folders nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
    find_path(QUARLOW_JSON_HOST_HEADERS nlohmann/json.hpp PATHS ${host_folders}
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT QUARLOW_JSON_HOST_HEADERS)
        message(FATAL_ERROR "nlohmann-json's headers are not in ${host_folders}, where "
            "${nlohmann_json_DIR} says they are; reinstall nlohmann-json3-dev.")
    endif()
    set(copied ${PROJECT_BINARY_DIR}/nlohmann_json/include)
    file(COPY ${QUARLOW_JSON_HOST_HEADERS}/nlohmann DESTINATION ${copied})
    target_include_directories(quarlow_json SYSTEM INTERFACE ${copied})
endif()
