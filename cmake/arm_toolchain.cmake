# Bare-metal A32 code that an ARMv4 runs, at any address.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_ASM_COMPILER arm-none-eabi-gcc)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)

set(machine_flags "-march=armv4 -marm -mfloat-abi=soft -mno-unaligned-access -g")
set(code_flags "-Os -fPIC -ffunction-sections -fdata-sections")

set(CMAKE_ASM_FLAGS_INIT "${machine_flags} -Wa,--fatal-warnings")
set(CMAKE_C_FLAGS_INIT "${machine_flags} ${code_flags}")
set(CMAKE_CXX_FLAGS_INIT
    "${machine_flags} ${code_flags} -fno-exceptions -fno-rtti -fno-threadsafe-statics")

# newlib and libgcc return with BX, which an ARMv4 lacks; --fix-v4bx rewrites it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -Wl,--gc-sections,--fix-v4bx")
