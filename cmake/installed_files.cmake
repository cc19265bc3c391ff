# The files an installation holds, relative to its prefix; shared by the checks of
# `cmake --install` and of the Debian package.
function(vantorel_installed_files out app_id icon_sizes)
    set(files
        bin/vantorel
        lib/vantorel/vantorel-pcp.so
        share/applications/${app_id}.desktop
        share/metainfo/${app_id}.metainfo.xml
        share/icons/hicolor/scalable/apps/${app_id}.svg
        share/man/man1/vantorel.1.gz
        share/doc/vantorel/copyright
        share/doc/vantorel/changelog.gz)
    foreach(size ${icon_sizes})
        list(APPEND files share/icons/hicolor/${size}x${size}/apps/${app_id}.png)
    endforeach()
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# Fails unless the tree below `root` holds exactly `expected`.
function(vantorel_check_file_list root expected)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
    list(SORT found)
    set(missing ${expected})
    list(REMOVE_ITEM missing ${found})
    set(unexpected ${found})
    list(REMOVE_ITEM unexpected ${expected})
    if(missing OR unexpected)
        message(FATAL_ERROR "${root}: missing: ${missing}; unexpected: ${unexpected}")
    endif()
endfunction()

# Fails unless each PNG icon is as large as the directory it lies in says.
function(vantorel_check_icon_sizes root app_id icon_sizes)
    foreach(size ${icon_sizes})
        set(png ${root}/share/icons/hicolor/${size}x${size}/apps/${app_id}.png)
        # The PNG header: signature, IHDR length and type, then width and height.
        file(READ ${png} header HEX OFFSET 16 LIMIT 8)
        math(EXPR wanted "${size}" OUTPUT_FORMAT HEXADECIMAL)
        string(SUBSTRING "${wanted}" 2 -1 digits)
        string(LENGTH "${digits}" length)
        math(EXPR padding "8 - ${length}")
        string(REPEAT "0" ${padding} zeros)
        if(NOT header STREQUAL "${zeros}${digits}${zeros}${digits}")
            message(FATAL_ERROR "${png} is not ${size}x${size} (header ${header})")
        endif()
    endforeach()
endfunction()
