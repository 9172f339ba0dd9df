# One folder is one target, made of every .cpp file in it.

# The C headers that hosts and plugins see.
add_library(quilset_headers INTERFACE)
target_include_directories(quilset_headers INTERFACE ${PROJECT_SOURCE_DIR}/include)

# Sets `result` to the sources of `folder`, without a program's main.cpp.
function(quilset_sources result folder)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# quilset_library(<folder> <dependency>...) makes the static library quilset_<folder's name>.
# Its headers are included by their path from the calling folder.
function(quilset_library folder)
    cmake_path(GET folder FILENAME name)
    quilset_sources(sources ${folder})
    add_library(quilset_${name} STATIC ${sources})
    target_include_directories(quilset_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(quilset_${name} PUBLIC ${ARGN})
endfunction()

# quilset_plugin(<name> <folder> <dependency>...) makes lib<name>.so, which the module loads.
function(quilset_plugin name folder)
    quilset_sources(sources ${folder})
    add_library(${name} MODULE ${sources})
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE quilset_headers ${ARGN})
endfunction()

# quilset_program(<name> <folder> <dependency>...) makes a program of the folder's main.cpp.
function(quilset_program name folder)
    add_executable(${name} ${folder}/main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
