# Warnings, floating-point rules, the linker and the build helpers shared by every target.
# A compiler launcher (ccache) is used when CMAKE_CXX_COMPILER_LAUNCHER / CMAKE_C_COMPILER_LAUNCHER are set,
# in the environment or on the command line; nothing here needs one.

# Money is rounded to paise at every step; a fused multiply-add would change a paisa,
# so contraction is off everywhere and -ffast-math is never used.
add_compile_options(-Wall -Wextra -Wshadow -ffp-contract=off)

find_program(VARNELO_MOLD mold)
if(VARNELO_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Precompiled headers for a target: std and QtCore headers always, and the kinds named after them:
#   WIDGETS  the QtWidgets headers screens and their tests use
#   GTEST    GoogleTest
#   QTEST    QtTest
function(varnelo_pch target)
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
