# Build step (cmake -P): lays out the installer's payload and packs it.
#   -DSTAGE=<dir> -DOUT=<dir> -DMAKE7Z=<tool> -DLAYOUT=<layout script> -DBUILD_DIR=<build tree>
#   -DSTRIP=<strip tool> -DUNINSTALLER=<uninstaller> -DFONT_DIR=<system fonts>
#   -DLICENCE_DIR=<folder of the licence texts>
# Makes <OUT>/SetupFiles.7z with its digest list <OUT>/SetupFiles.sha256 and <OUT>/Fonts.7z.
# The program folder is the one scripts/run lays out (the same layout script).
file(REMOVE_RECURSE ${STAGE})
set(_app ${STAGE}/setup/App/win7+_x86)
file(MAKE_DIRECTORY ${STAGE}/setup/Uninst ${STAGE}/setup/drivers/x86 ${STAGE}/setup/drivers/x64
     ${STAGE}/fonts)
function(copy_as src dst)
  file(COPY_FILE ${src} ${dst})
endfunction()
execute_process(COMMAND ${LAYOUT} ${BUILD_DIR} ${_app} RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0 OR NOT EXISTS ${_app}/wardline)
  message(FATAL_ERROR "laying out the program folder failed")
endif()
copy_as(${UNINSTALLER} ${STAGE}/setup/Uninst/Uninst)
file(WRITE ${STAGE}/setup/drivers/x86/npf.sys "packet capture driver (x86) stand-in\n")
file(WRITE ${STAGE}/setup/drivers/x64/npf.sys "packet capture driver (x64) stand-in\n")
# The programs travel without their debug sections (the version stamp and the
# symbols stay), which keeps the payload small.
foreach(f ${_app}/wardline ${_app}/server/wardline-backend ${_app}/server/omnel-cloud-standin
          ${_app}/H5/cefclientbasic.bin
          ${STAGE}/setup/Uninst/Uninst)
  execute_process(COMMAND ${STRIP} --strip-debug ${f} RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "stripping ${f} failed")
  endif()
endforeach()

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
  copy_as(${FONT_DIR}/dejavu/${_source} ${STAGE}/fonts/HalvernAktiv_vms_${_short}.ttf)
endforeach()
# The faces for the scripts of the language list the product family lacks
# (Thai; Chinese, Japanese and Korean), under their own names.
copy_as(${FONT_DIR}/tlwg/Garuda.ttf ${STAGE}/fonts/Garuda.ttf)
copy_as(${FONT_DIR}/wqy/wqy-microhei.ttc ${STAGE}/fonts/wqy-microhei.ttc)
foreach(_name DejaVu-fonts.txt Garuda-fonts.txt WenQuanYi-fonts.txt)
  copy_as(${LICENCE_DIR}/${_name} ${STAGE}/fonts/LICENSE-${_name})
endforeach()
execute_process(COMMAND ${MAKE7Z} ${OUT}/Fonts.7z ${STAGE}/fonts Fonts RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "packing Fonts.7z failed")
endif()
