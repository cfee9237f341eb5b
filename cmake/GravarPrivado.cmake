# norvelta_gravar_privado(CAMINHO TEXTO)
# Writes TEXTO to CAMINHO readable by its owner and group only (0640), and never visible
# under another mode: CMake's file(WRITE) takes the umask's mode, so the file is written
# in a private folder beside its place, given its mode there and renamed into place.
function(norvelta_gravar_privado CAMINHO TEXTO)
  get_filename_component(_dir "${CAMINHO}" DIRECTORY)
  get_filename_component(_nome "${CAMINHO}" NAME)
  set(_privada "${_dir}/.${_nome}.gravando")
  file(REMOVE_RECURSE "${_privada}")
  file(MAKE_DIRECTORY "${_privada}")
  file(CHMOD "${_privada}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(WRITE "${_privada}/${_nome}" "${TEXTO}")
  file(CHMOD "${_privada}/${_nome}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
  file(RENAME "${_privada}/${_nome}" "${CAMINHO}")
  file(REMOVE_RECURSE "${_privada}")
endfunction()
