# Unpacks the zip afresh: cmake -DZIP=<zip> -DDEST=<folder> -P unpack.cmake
file(REMOVE_RECURSE "${DEST}")
file(MAKE_DIRECTORY "${DEST}")
file(ARCHIVE_EXTRACT INPUT "${ZIP}" DESTINATION "${DEST}")
