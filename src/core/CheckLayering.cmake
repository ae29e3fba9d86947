# What a file of kavro_core may include: never a GUI header, and only its own folder and those before
# it in coreFolders. Included by src/core/CMakeLists.txt when CMake configures, and run by the suite as
#   cmake -P src/core/CheckLayering.cmake
# Fails with the file and the line that break the rule.

# The folders in their order of dependency: each may include only itself and those before it.
set(coreFolders texts util files exam results passwords net session)

set(coreDir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB_RECURSE coreFiles LIST_DIRECTORIES false ${coreDir}/*)
list(FILTER coreFiles INCLUDE REGEX "\\.(cpp|h)$")

# The core must never see a GUI header.
foreach(f IN LISTS coreFiles)
    file(STRINGS ${f} guiIncludes REGEX
        "#[ \t]*include[ \t]*[<\"](QtGui|QtWidgets|QtSvg|QtOpenGL|QtPrintSupport)[/>\"]|#[ \t]*include[ \t]*[<\"]Q(Widget|Application|GuiApplication|Image|Pixmap|Painter|Font|Color|MessageBox|Icon|Svg|TextDocument|Brush|Pen|Screen|Window|Dialog|Label|Layout|PushButton)[A-Za-z]*[>\"]|#[ \t]*include[ \t]*\"(gui|pictures)/")
    if(guiIncludes)
        message(FATAL_ERROR "${f} belongs to kavro_core but includes a GUI header: ${guiIncludes}")
    endif()
endforeach()

# ...and the folders keep their order, so no two folders ever depend on each other.
list(JOIN coreFolders ", " coreOrder)
foreach(f IN LISTS coreFiles)
    file(RELATIVE_PATH relative ${coreDir} ${f})
    string(REGEX MATCH "^[^/]+" folder "${relative}")
    list(FIND coreFolders "${folder}" folderRank)
    if(folderRank LESS 0)
        continue()
    endif()
    file(STRINGS ${f} coreIncludes REGEX "#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS coreIncludes)
        string(REGEX REPLACE ".*include[ \t]*\"([a-z]+)/.*" "\\1" included "${line}")
        list(FIND coreFolders "${included}" includedRank)
        if(includedRank GREATER folderRank)
            message(FATAL_ERROR "${relative} (core folder ${folder}) includes ${included}, which comes after it in the "
                                "order ${coreOrder}: ${line}")
        endif()
    endforeach()
endforeach()
