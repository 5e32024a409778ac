# Qt's and the standard library's headers, parsed once per library and once for all tests
# rather than once per file: most of a file's compile time went to them, and CI builds
# everything twice. Sources still include what they use: the headers are only parsed ahead.
#
# Off by default under ccache, which does not cache a compile that uses a precompiled header
# unless its sloppiness allows it (pch_defines,time_macros); a cached build is fast anyway, and
# a build without them keeps each file's own includes checked.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(brivola_pch_default OFF)
else()
    set(brivola_pch_default ON)
endif()
option(BRIVOLA_PCH "Precompile the Qt and standard headers" ${brivola_pch_default})

set(BRIVOLA_CORE_PCH
    <algorithm> <array> <functional> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
    <QString> <QStringList> <QVariant> <QAbstractTableModel>)
set(BRIVOLA_GUI_PCH ${BRIVOLA_CORE_PCH}
    <QApplication> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QPainter> <QPushButton>
    <QTreeView> <QWidget>)

# Gives `target` the headers of `list` (BRIVOLA_CORE_PCH or BRIVOLA_GUI_PCH, with `extra`).
function(brivola_precompile target list)
    if(BRIVOLA_PCH)
        target_precompile_headers(${target} PRIVATE ${${list}} ${ARGN})
    endif()
endfunction()

# `target` uses the headers that `holder` precompiled; both must be built with the same flags.
function(brivola_reuse_precompiled target holder)
    if(BRIVOLA_PCH)
        target_precompile_headers(${target} REUSE_FROM ${holder})
    endif()
endfunction()
