#!/usr/bin/env bash
# Installs the library into a scratch prefix, builds the README's example against it twice (CMake
# package, then pkg-config), and runs it on a small tag; builds a program that includes the logging
# header beside the parser's the same two ways.
# Usage: readme_example_test.sh SOURCE_DIR BUILD_DIR
# Environment, from the build under test: ID3P_CXX and ID3P_CXX_FLAGS, ID3P_LINK_FLAGS (the compiler
# and flags), ID3P_TOOLCHAIN_FILE and ID3P_SYSROOT (a cross build's), ID3P_EMULATOR (the command
# that runs target programs). All optional: without them the host's c++ builds and runs it.
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${ID3P_CXX:-c++}
read -r -a cxx_flags <<<"${ID3P_CXX_FLAGS:-}"
read -r -a link_flags <<<"${ID3P_LINK_FLAGS:-}"
read -r -a emulator <<<"${ID3P_EMULATOR:-}"

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The example is the C++ block after the marker in the README.
awk '/<!-- readme-example -->/{found=1; next} found && /^```cpp/{copy=1; next} copy && /^```/{exit} copy{print}' \
  "$src/README.md" >"$work/example.cpp"
[ -s "$work/example.cpp" ] || { echo "no example found in README.md"; exit 1; }

mkdir -p "$work/project"
cp "$work/example.cpp" "$work/project/main.cpp"
# Both installed headers by the names the README gives, from the one include folder.
cat >"$work/project/log.cpp" <<'CPP'
#include "id3_parser.h"
#include "os/log.h"
int main() {
  nLogLevel = 1;
  return LogOutput("%s", "logging header: ok\n") < 0;
}
CPP
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(readme_example CXX)
find_package(id3_parser_tolvane 1 REQUIRED)
add_executable(example main.cpp)
target_link_libraries(example PRIVATE id3p::id3p)
add_executable(log_example log.cpp)
target_link_libraries(log_example PRIVATE id3p::id3p)
CMAKE
configure=(-G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" -DCMAKE_CXX_COMPILER="$cxx"
           -DCMAKE_CXX_FLAGS="${ID3P_CXX_FLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${ID3P_LINK_FLAGS:-}")
if [ -n "${ID3P_TOOLCHAIN_FILE:-}" ]; then
  # The toolchain searches the target's folders only: the installed package is named directly.
  configure+=(-DCMAKE_TOOLCHAIN_FILE="$ID3P_TOOLCHAIN_FILE" -DID3P_SYSROOT="$ID3P_SYSROOT"
              -Did3_parser_tolvane_DIR="$(dirname "$(find "$work/prefix" -name id3_parser_tolvane-config.cmake)")")
fi
cmake -S "$work/project" -B "$work/project/build" "${configure[@]}" >/dev/null
cmake --build "$work/project/build" >/dev/null

# An ID3v2.3 tag with one title frame ("TIT2", 7 bytes: encoding 0 and "Hello!").
printf 'ID3\x03\x00\x00\x00\x00\x00\x11TIT2\x00\x00\x00\x07\x00\x00\x00Hello!' >"$work/tag.mp3"
out=$("${emulator[@]}" "$work/project/build/example" "$work/tag.mp3")
[ "$out" = "title: Hello!" ] || { echo "CMake build printed: $out"; exit 1; }
"${emulator[@]}" "$work/project/build/log_example"

libdir=$(dirname "$(find "$work/prefix" -name id3_parser_tolvane.pc)")
export PKG_CONFIG_PATH="$libdir"
# shellcheck disable=SC2046
"$cxx" -std=c++17 "${cxx_flags[@]}" "$work/example.cpp" -o "$work/example-pc" \
  $(pkg-config --cflags --libs id3_parser_tolvane) "${link_flags[@]}" -Wl,-rpath,"$(dirname "$libdir")"
out=$("${emulator[@]}" "$work/example-pc" "$work/tag.mp3")
[ "$out" = "title: Hello!" ] || { echo "pkg-config build printed: $out"; exit 1; }
# shellcheck disable=SC2046
"$cxx" -std=c++17 "${cxx_flags[@]}" "$work/project/log.cpp" -o "$work/log-pc" \
  $(pkg-config --cflags --libs id3_parser_tolvane) "${link_flags[@]}" -Wl,-rpath,"$(dirname "$libdir")"
"${emulator[@]}" "$work/log-pc"
echo "README example: built with the CMake package and with pkg-config, printed: $out"
