# aarch64 (Debian arm64), programs run under qemu-aarch64. Settings: linux-cross.cmake.
set(ID3P_CROSS_TRIPLET aarch64-linux-gnu)
set(ID3P_CROSS_MULTIARCH aarch64-linux-gnu)
set(ID3P_CROSS_DEBIAN arm64)
set(ID3P_CROSS_PROCESSOR aarch64)
set(ID3P_CROSS_QEMU "qemu-aarch64")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
