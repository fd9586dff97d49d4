# Warnings, floating-point rules, the linker and the build helpers shared by every target.
# A compiler launcher (ccache) is used when CMAKE_CXX_COMPILER_LAUNCHER / CMAKE_C_COMPILER_LAUNCHER are set,
# in the environment or on the command line; nothing here needs one.

# Money is rounded to paise at every step; a fused multiply-add would change a paisa,
# so contraction is off everywhere and -ffast-math is never used.
add_compile_options(-Wall -Wextra -Wshadow -ffp-contract=off)

# The program's own symbols stay inside its executables. Exported, they would stand in for a shared library's
# own symbols of the same name (Poppler has a class Page too): GNU ld exports an executable's definition of any
# name a linked library defines, and the library's code then runs ours. tests/tools/check_exports.py checks it.
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# mold where it is found, as it links in a fraction of the time; VARNELO_USE_MOLD=OFF (scripts/test and
# scripts/install-deps: VARNELO_LINKER=default) links with the compiler's default linker.
option(VARNELO_USE_MOLD "Link with mold where it is found" ON)
if(VARNELO_USE_MOLD)
    find_program(VARNELO_MOLD mold)
    if(VARNELO_MOLD)
        add_link_options(-fuse-ld=mold)
    endif()
endif()

option(VARNELO_UNITY "Compile the targets in unity batches" OFF)
set(VARNELO_UNITY_SIZE 16 CACHE STRING "Files in one unity batch")

# Precompiled headers for a target: std and QtCore headers always, and the kinds named after them:
#   WIDGETS  the QtWidgets headers screens and their tests use
#   GTEST    GoogleTest
#   QTEST    QtTest
# In a unity build (below) the files of a batch share their headers already, and loading a precompiled header
# into every batch costs more than it saves: the targets then have none.
function(varnelo_pch target)
    if(VARNELO_UNITY)
        return()
    endif()
    cmake_parse_arguments(PCH "WIDGETS;GTEST;QTEST" "" "" ${ARGN})
    set(headers
        <algorithm> <cstdint> <functional> <map> <memory> <optional> <set> <string> <variant> <vector>
        <QByteArray> <QDate> <QDateTime> <QFuture> <QHash> <QList> <QObject> <QString> <QStringList> <QVariant>)
    if(PCH_WIDGETS)
        list(APPEND headers <QAbstractItemModel> <QApplication> <QBoxLayout> <QComboBox> <QDialog> <QLabel>
            <QLineEdit> <QPainter> <QPushButton> <QTableView> <QToolButton> <QWidget>)
    endif()
    if(PCH_GTEST)
        list(APPEND headers <gtest/gtest.h>)
    endif()
    if(PCH_QTEST)
        list(APPEND headers <QSignalSpy> <QTest>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# The precompiled header of `from` for `target` too (same flags), where there is one.
function(varnelo_pch_reuse target from)
    if(NOT VARNELO_UNITY)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()

# AUTOMOC costs a scan of every source and a moc step in every build; it is turned on only for a target
# with a source that declares Q_OBJECT, Q_GADGET or Q_NAMESPACE (checked at configure time, and every
# added or removed source reconfigures because the source lists are globbed). Adding the first Q_OBJECT
# to an existing file of a target that had none needs a fresh `cmake` run.
#
# With Ninja, AUTOMOC reruns only when a file it already knew changes, so a header added to a globbed
# target would never be moc'ed in an existing build tree. Every configure (the re-glob of a new file
# triggers one) drops the autogen stamp, so the next build re-scans; unchanged files are not re-moc'ed.
function(varnelo_automoc target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${sourceDir}/${source}")
        endif()
        if(EXISTS "${source}")
            file(STRINGS "${source}" declared REGEX "Q_(OBJECT|GADGET|NAMESPACE)" LIMIT_COUNT 1)
            if(declared)
                set(needed ON)
                break()
            endif()
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC ${needed})
    if(needed)
        get_target_property(binaryDir ${target} BINARY_DIR)
        file(REMOVE "${binaryDir}/${target}_autogen/timestamp")
    endif()
endfunction()

# Unity build of a target (VARNELO_UNITY, off by default; scripts/test turns it on for the test tree): its
# .cpp files are compiled in batches of at most VARNELO_UNITY_SIZE, which shares the parsing of the headers and
# the instantiation of the templates that the files of a batch have in common. tools/unity_groups.py packs the
# files so that no two in a batch define the same top-level name (helpers in anonymous namespaces, macros), so
# no file has to name its helpers apart from every other file's. The batches are worked out when CMake runs;
# after adding such a helper to an existing file, re-run cmake if the unity build then reports a clash.
function(varnelo_unity target)
    if(NOT VARNELO_UNITY)
        return()
    endif()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    get_target_property(sources ${target} SOURCES)
    get_target_property(sourceDir ${target} SOURCE_DIR)
    set(files "")
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.cpp$")
            if(NOT IS_ABSOLUTE "${source}")
                set(source "${sourceDir}/${source}")
            endif()
            list(APPEND files "${source}")
        endif()
    endforeach()
    execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/unity_groups.py
                            --size ${VARNELO_UNITY_SIZE} ${files}
                    OUTPUT_VARIABLE batches RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "tools/unity_groups.py failed for ${target}")
    endif()
    string(REPLACE "\n" ";" batches "${batches}")
    foreach(line IN LISTS batches)
        if(line MATCHES "^([^\t]+)\t(.+)$")
            set_source_files_properties("${CMAKE_MATCH_2}" TARGET_DIRECTORY ${target}
                PROPERTIES UNITY_GROUP "${target}_${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A batch includes its files, so GCC takes a type a file keeps in an anonymous namespace (a test's
    # fixture, a lambda capturing one) as if it came from a header and warns of every class that holds it.
    # Compiled alone, as outside a unity build, those files draw no such warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
