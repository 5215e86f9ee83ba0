# Copies the user database template to TARGET unless a user database is already there. What
# SQLite kept beside a user database removed since goes first: it would take a journal or log
# left there for the new file's own.
if(NOT EXISTS "${TARGET}")
    file(REMOVE "${TARGET}-journal" "${TARGET}-wal" "${TARGET}-shm")
    configure_file("${TEMPLATE}" "${TARGET}" COPYONLY)
endif()
