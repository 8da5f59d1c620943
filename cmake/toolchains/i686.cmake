# i686 (Debian i386). Programs run directly on an x86-64 kernel (qemu-i386 hangs in pthread_create),
# through the cross compiler's own dynamic loader. Settings: linux-cross.cmake.
set(ID3P_CROSS_TRIPLET i686-linux-gnu)
set(ID3P_CROSS_MULTIARCH i386-linux-gnu)
set(ID3P_CROSS_DEBIAN i386)
set(ID3P_CROSS_PROCESSOR i686)
set(ID3P_CROSS_QEMU "")
set(ID3P_CROSS_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
