# Warnings, floating-point rules and the linker shared by every target.

# Money is rounded to paise at every step; a fused multiply-add would change a paisa,
# so contraction is off everywhere and -ffast-math is never used.
add_compile_options(-Wall -Wextra -Wshadow -ffp-contract=off)

find_program(VARNELO_MOLD mold)
if(VARNELO_MOLD)
    add_link_options(-fuse-ld=mold)
endif()

# Helper: precompiled headers for a target (Qt and std headers only).
function(varnelo_pch target)
    target_precompile_headers(${target} PRIVATE
        <cstdint> <functional> <memory> <optional> <string> <variant> <vector> <map>
        <QString> <QDateTime> <QByteArray> <QObject>)
endfunction()

# With Ninja, AUTOMOC reruns only when a file it already knew changes, so a header added to a globbed
# target would never be moc'ed in an existing build tree. Every configure (the re-glob of a new file
# triggers one) drops the autogen stamp, so the next build re-scans; unchanged files are not re-moc'ed.
function(varnelo_automoc target)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    get_target_property(binaryDir ${target} BINARY_DIR)
    file(REMOVE "${binaryDir}/${target}_autogen/timestamp")
endfunction()
