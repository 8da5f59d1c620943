#!/usr/bin/env bash
# Installs the library into a scratch prefix, builds the README's example against it twice (CMake
# package, then pkg-config), and runs it on a small tag.
# Usage: readme_example_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The example is the C++ block after the marker in the README.
awk '/<!-- readme-example -->/{found=1; next} found && /^```cpp/{copy=1; next} copy && /^```/{exit} copy{print}' \
  "$src/README.md" >"$work/example.cpp"
[ -s "$work/example.cpp" ] || { echo "no example found in README.md"; exit 1; }

mkdir -p "$work/project"
cp "$work/example.cpp" "$work/project/main.cpp"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(readme_example CXX)
find_package(id3_parser_tolvane 1 REQUIRED)
add_executable(example main.cpp)
target_link_libraries(example PRIVATE id3p::id3p)
CMAKE
cmake -S "$work/project" -B "$work/project/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/project/build" >/dev/null

# An ID3v2.3 tag with one title frame ("TIT2", 7 bytes: encoding 0 and "Hello!").
printf 'ID3\x03\x00\x00\x00\x00\x00\x11TIT2\x00\x00\x00\x07\x00\x00\x00Hello!' >"$work/tag.mp3"
out=$("$work/project/build/example" "$work/tag.mp3")
[ "$out" = "title: Hello!" ] || { echo "CMake build printed: $out"; exit 1; }

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++17 "$work/example.cpp" -o "$work/example-pc" $(pkg-config --cflags --libs id3_parser_tolvane) \
  -Wl,-rpath,"$work/prefix/lib"
out=$("$work/example-pc" "$work/tag.mp3")
[ "$out" = "title: Hello!" ] || { echo "pkg-config build printed: $out"; exit 1; }
echo "README example: built with the CMake package and with pkg-config, printed: $out"
