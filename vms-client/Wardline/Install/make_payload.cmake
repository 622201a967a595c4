# Build step (cmake -P): lays out the installer's payload and packs it.
#   -DSTAGE=<dir> -DOUT=<dir> -DMAKE7Z=<tool> -DPROGRAM=<main program>
#   -DSTANDIN=<stand-in program> -DUNINSTALLER=<uninstaller> -DFONT_DIR=<system fonts>
#   -DFONT_LICENSE=<licence file>
# Makes <OUT>/SetupFiles.7z with its digest list <OUT>/SetupFiles.sha256 and <OUT>/Fonts.7z.
file(REMOVE_RECURSE ${STAGE})
set(_app ${STAGE}/setup/App/win7+_x86)
file(MAKE_DIRECTORY ${_app}/server ${_app}/H5 ${STAGE}/setup/Uninst ${STAGE}/setup/drivers/x86
     ${STAGE}/setup/drivers/x64 ${STAGE}/fonts)
function(copy_as src dst)
  get_filename_component(_dir ${dst} DIRECTORY)
  get_filename_component(_name ${dst} NAME)
  file(COPY_FILE ${src} ${dst})
endfunction()
copy_as(${PROGRAM} ${_app}/wardline)
copy_as(${STANDIN} ${_app}/H5/cefclientbasic)
copy_as(${STANDIN} ${_app}/server/backend)
file(WRITE ${_app}/server/start.sh "#!/bin/sh\ncd \"$(dirname \"$0\")\" && exec ./backend sleep < /dev/null\n")
file(CHMOD ${_app}/server/start.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
copy_as(${UNINSTALLER} ${STAGE}/setup/Uninst/Uninst)
file(WRITE ${STAGE}/setup/drivers/x86/npf.sys "packet capture driver (x86) stand-in\n")
file(WRITE ${STAGE}/setup/drivers/x64/npf.sys "packet capture driver (x64) stand-in\n")

execute_process(COMMAND ${MAKE7Z} ${OUT}/SetupFiles.7z ${STAGE}/setup SetupFiles RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "packing SetupFiles.7z failed")
endif()
file(GLOB_RECURSE _files RELATIVE ${STAGE}/setup ${STAGE}/setup/*)
list(SORT _files)
set(_list "")
foreach(f ${_files})
  file(SHA256 ${STAGE}/setup/${f} _digest)
  string(APPEND _list "${_digest}  SetupFiles/${f}\n")
endforeach()
file(WRITE ${OUT}/SetupFiles.sha256 "${_list}")

# The product fonts: a free family under the names the program expects, with its licence.
foreach(pair "Bd;DejaVuSans-Bold.ttf" "Lt;DejaVuSans-ExtraLight.ttf" "Md;DejaVuSansCondensed-Bold.ttf"
             "Rg;DejaVuSans.ttf")
  list(GET pair 0 _short)
  list(GET pair 1 _source)
  copy_as(${FONT_DIR}/${_source} ${STAGE}/fonts/HalvernAktiv_vms_${_short}.ttf)
endforeach()
copy_as(${FONT_LICENSE} ${STAGE}/fonts/LICENSE-fonts.txt)
execute_process(COMMAND ${MAKE7Z} ${OUT}/Fonts.7z ${STAGE}/fonts Fonts RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "packing Fonts.7z failed")
endif()
