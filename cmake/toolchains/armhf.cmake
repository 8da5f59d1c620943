# 32-bit ARM, hard float (Debian armhf), programs run under qemu-arm. Settings: linux-cross.cmake.
set(ID3P_CROSS_TRIPLET arm-linux-gnueabihf)
set(ID3P_CROSS_MULTIARCH arm-linux-gnueabihf)
set(ID3P_CROSS_DEBIAN armhf)
set(ID3P_CROSS_PROCESSOR arm)
set(ID3P_CROSS_QEMU "qemu-arm")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
