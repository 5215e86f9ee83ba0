# Copies the user database template to TARGET unless a user database is already there.
if(NOT EXISTS "${TARGET}")
    configure_file("${TEMPLATE}" "${TARGET}" COPYONLY)
endif()
