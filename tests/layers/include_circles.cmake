# Included from tests/CMakeLists.txt beside the layer checks.
# No two of the project's files include each other, directly or through
# others (a header and the sources that implement it count as one): the test
# "include_circles" reads every #include "..." and prints each circle it
# finds; "include_circles_check" runs that reader on small trees of its own.
add_test(NAME include_circles
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/include_cycles.py ${PROJECT_SOURCE_DIR})
add_test(NAME include_circles_check COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/test_include_cycles.py)
set_tests_properties(include_circles include_circles_check PROPERTIES LABELS unit)
