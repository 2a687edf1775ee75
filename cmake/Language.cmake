# The language every C++ source of lexdrill is written in, and the warnings every build of them
# turns on: the program's build and the bench tools' (their own project) include this file.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(LEXDRILL_WARNINGS -Wall -Wextra -Wshadow -Wpedantic -Wmissing-declarations)
