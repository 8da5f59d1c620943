# Cross build for a Debian target with Debian's cross compiler (g++-<triplet>). Included by the
# per-architecture toolchain files, which set:
#   ID3P_CROSS_TRIPLET    the compiler's triplet, e.g. aarch64-linux-gnu
#   ID3P_CROSS_MULTIARCH  the target's multiarch folder, e.g. aarch64-linux-gnu (i386-linux-gnu for i686)
#   ID3P_CROSS_DEBIAN     the target's Debian architecture, e.g. arm64
#   ID3P_CROSS_PROCESSOR  CMAKE_SYSTEM_PROCESSOR
#   ID3P_CROSS_QEMU       the qemu-user program that runs target programs, empty to run them directly
# The target's ICU, zlib, SQLite and GoogleTest come from Debian's packages unpacked into ID3P_SYSROOT
# (scripts/make-sysroot, run here when the sysroot is not there yet); the C and C++ runtimes from
# the cross compiler's own folder, /usr/<triplet>.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ID3P_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${ID3P_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ID3P_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ID3P_CROSS_MULTIARCH})

if(NOT ID3P_SYSROOT)
  set(ID3P_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(ID3P_SYSROOT "${ID3P_SYSROOT}" CACHE PATH "The target's libraries, unpacked from Debian's packages")
# Checks CMake compiles on the way see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ID3P_SYSROOT)
# make-sysroot returns at once when the sysroot holds its current package list, and unpacks it
# afresh when the list has changed.
execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../../scripts/make-sysroot" ${ID3P_CROSS_DEBIAN} "${ID3P_SYSROOT}"
                RESULT_VARIABLE ID3P_SYSROOT_STATUS)
if(NOT ID3P_SYSROOT_STATUS EQUAL 0)
  message(FATAL_ERROR "scripts/make-sysroot ${ID3P_CROSS_DEBIAN} ${ID3P_SYSROOT} failed")
endif()

# Libraries, headers and packages from the target's folders only; programs from the host.
set(CMAKE_FIND_ROOT_PATH "${ID3P_SYSROOT}" /usr/${ID3P_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ID3P_CROSS_LIBRARY_PATH "${ID3P_SYSROOT}/usr/lib/${ID3P_CROSS_MULTIARCH}:${ID3P_SYSROOT}/lib/${ID3P_CROSS_MULTIARCH}")
# The sysroot's libraries name others of it (libicuuc needs libicudata): the linker finds them there.
set(ID3P_CROSS_LINK_FLAGS "-Wl,-rpath-link,${ID3P_CROSS_LIBRARY_PATH}")
if(ID3P_CROSS_QEMU)
  # Target programs run under qemu-user, which finds the C and C++ runtimes under -L and the
  # sysroot's libraries through the target's LD_LIBRARY_PATH.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ID3P_CROSS_QEMU} -L /usr/${ID3P_CROSS_TRIPLET}
      -E LD_LIBRARY_PATH=${ID3P_CROSS_LIBRARY_PATH})
else()
  # Target programs run directly: they name the cross compiler's dynamic loader and carry the
  # library folders as DT_RPATH, which (unlike DT_RUNPATH) also serves the libraries they load.
  string(APPEND ID3P_CROSS_LINK_FLAGS " -Wl,--dynamic-linker=/usr/${ID3P_CROSS_TRIPLET}/lib/${ID3P_CROSS_LOADER}"
         " -Wl,--disable-new-dtags -Wl,-rpath,/usr/${ID3P_CROSS_TRIPLET}/lib:${ID3P_CROSS_LIBRARY_PATH}")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${ID3P_CROSS_LINK_FLAGS}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${ID3P_CROSS_LINK_FLAGS}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${ID3P_CROSS_LINK_FLAGS}")
