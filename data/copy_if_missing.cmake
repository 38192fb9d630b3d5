# cmake -DFROM=... -DTO=... -P copy_if_missing.cmake
if(NOT EXISTS "${TO}")
  get_filename_component(_dir "${TO}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(COPY_FILE "${FROM}" "${TO}")
  message(STATUS "Placed a fresh database at ${TO}")
endif()
