# Each binary carries its version as a marker string that GetFileVersion() finds in the file
# (ELF has no version resource). tqb_embed_version(target) adds the marker to a target.
set(TQB_FILE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionMarker.cpp.in ${CMAKE_BINARY_DIR}/generated/VersionMarker.cpp @ONLY)
add_library(tqb_version_marker OBJECT ${CMAKE_BINARY_DIR}/generated/VersionMarker.cpp)

function(tqb_embed_version target)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:tqb_version_marker>)
endfunction()

# Installed program folder layout: everything side by side, as the program expects.
set(TQB_INSTALL_DIR ".")

# A shared library of the program folder: its file name and SONAME carry the version
# (libZelBLL.so.1.1.0.0), so an install adds a new version's libraries beside the old ones and
# a program of either version always finds its own, whenever an install is cut short. No
# unversioned link is installed: nothing in the program folder loads a library by that name.
function(tqb_program_library target)
    set_target_properties(${target} PROPERTIES VERSION ${TQB_FILE_VERSION} SOVERSION ${TQB_FILE_VERSION})
    install(TARGETS ${target} LIBRARY DESTINATION ${TQB_INSTALL_DIR} NAMELINK_SKIP)
endfunction()

# A subsystem's library from the sources in its folder (an interface library while the folder
# has none yet, so the tree builds at every step). Static in the programs; the test builds make
# them shared (TQB_SHARED_SUBSYSTEMS), so the suite's many executables do not each carry a copy
# of every subsystem they link.
option(TQB_SHARED_SUBSYSTEMS "Build the subsystem libraries as shared libraries (test builds)" OFF)
if(TQB_SHARED_SUBSYSTEMS)
    set(TQB_SUBSYSTEM_KIND SHARED)
else()
    set(TQB_SUBSYSTEM_KIND STATIC)
endif()
function(tqb_subsystem_library name)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
    set(has_cpp FALSE)
    foreach(s ${sources})
        if(s MATCHES "\\.cpp$")
            set(has_cpp TRUE)
        endif()
    endforeach()
    if(has_cpp)
        add_library(${name} ${TQB_SUBSYSTEM_KIND} ${sources})
        # Shared, they are part of the program folder (an install of a test build starts too).
        if(TQB_SHARED_SUBSYSTEMS)
            tqb_program_library(${name})
        endif()
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
        set(${name}_SCOPE PUBLIC PARENT_SCOPE)
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
        set(${name}_SCOPE INTERFACE PARENT_SCOPE)
    endif()
endfunction()
