# s390x, 64-bit big-endian (Debian s390x), programs run under qemu-s390x. Settings: linux-cross.cmake.
set(ID3P_CROSS_TRIPLET s390x-linux-gnu)
set(ID3P_CROSS_MULTIARCH s390x-linux-gnu)
set(ID3P_CROSS_DEBIAN s390x)
set(ID3P_CROSS_PROCESSOR s390x)
set(ID3P_CROSS_QEMU "qemu-s390x")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
